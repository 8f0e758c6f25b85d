// expect: unproved
// As quick_sum, but 60 * 35791395 passes the largest int.
int times(int x)
  /*@ Require 0 <= x && x < 35791396
      Ensure __return == 60 * x */
{
  return x + x + x + x + x + x + x + x + x + x + x + x + x + x + x + x + x + x + x + x + x + x + x + x + x + x + x + x + x + x + x + x + x + x + x + x + x + x + x + x + x + x + x + x + x + x + x + x + x + x + x + x + x + x + x + x + x + x + x + x;
}
