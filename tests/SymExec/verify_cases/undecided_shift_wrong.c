// expect: unproved
/* False twin of undecided_shift: x << 3 is x * 8, not x * 4. */
int shift(int x)
  /*@ Require 0 <= x && x < 256
      Ensure __return == x * 4 */
{
  return x << 3;
}
