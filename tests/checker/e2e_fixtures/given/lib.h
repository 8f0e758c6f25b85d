#ifndef LIB_H
#define LIB_H

/* Provided by a library outside this folder. */
int lib_abs(int x)
  /*@ Require -2147483647 <= x
      Ensure 0 <= __return */
  ;

int half(int x)
  /*@ Require 0 <= x
      Ensure __return <= x */
  ;

#endif
