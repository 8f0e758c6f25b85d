// expect: unproved
/* Left undecided by design: a % b with a symbolic divisor is an
   uninterpreted term for the solver, so its bounds are not decided. */
int rem(int a, int b)
  /*@ Require 0 <= a && a < 1000 && 0 < b && b < 1000
      Ensure 0 <= __return && __return < b */
{
  return a % b;
}
