/* A bounded counter: the header declares the contracts that the
   implementation in counter.c must cover. */
#ifndef COUNTER_H
#define COUNTER_H

int counter_next(int value, int limit)
  /*@ bounded
      Require 0 <= value && value < limit
      Ensure 0 <= __return && __return <= limit */
  ;

int counter_reset(int limit)
  /*@ Require 0 < limit
      Ensure __return == 0 */
  ;

#endif
