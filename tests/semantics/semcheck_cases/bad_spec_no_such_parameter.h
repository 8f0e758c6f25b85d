/* An array declaration must name a parameter. */
int f(int *p, int n)
  /*@ Declare (q : (int) [n])
      Require 0 <= n
      Ensure emp */
  ;
