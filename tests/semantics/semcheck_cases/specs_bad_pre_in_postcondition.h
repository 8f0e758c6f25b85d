/* A postcondition that reads the value a parameter had on entry. */
int inc(int x)
  /*@ Require 0 <= x
      Ensure __return == x@pre + 1 */
  ;
