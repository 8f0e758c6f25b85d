// expect: proved
// Four copies of x, then y takes three of them back: every partial sum fits (4 * 499999999 does).
int back(int x, int y)
  /*@ Require 0 <= x && x < 500000000 && y == -3 * x
      Ensure __return == x */
{
  return x + x + x + x + y;
}
