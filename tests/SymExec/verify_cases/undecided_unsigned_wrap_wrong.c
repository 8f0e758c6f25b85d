// expect: unproved
/* False twin of undecided_unsigned_wrap: one period is 4294967296. */
unsigned int diff(unsigned int a, unsigned int b)
  /*@ Require 0 <= a && a < b && b <= 4294967295
      Ensure __return == a - b + 4294967295 */
{
  return a - b;
}
