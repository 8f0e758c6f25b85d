/* A precondition the caller's state refutes stops the run. */
int big(int x)
  /*@ Require x > 100
      Ensure emp */
  ;

int small(int x)
  /*@ Require 0 <= x && x < 10
      Ensure emp */
{
  return big(x);
}
