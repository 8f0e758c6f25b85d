// expect: unproved
/* False twin of undecided_mod: a % b reaches b - 1. */
int rem(int a, int b)
  /*@ Require 0 <= a && a < 1000 && 0 < b && b < 1000
      Ensure 0 <= __return && __return < b - 1 */
{
  return a % b;
}
