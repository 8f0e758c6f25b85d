#ifndef CLAMP_H
#define CLAMP_H

int clamp(int x, int lo, int hi)
  /*@ exact
      Require lo <= hi
      Ensure lo <= __return && __return <= hi */
  /*@ lower <= exact
      Require lo <= hi
      Ensure lo <= __return */
  ;

#endif
