/* An array length read through a pointer: a length may not read memory. */
int sum(int *a, int *pn)
  /*@ Declare (a : (int) [*pn])
      Require 0 <= *pn
      Ensure emp */
  ;
