// expect: unproved
// As quick_scaled, but 3 * x <= 12 lets x be 4.
int third(int x)
  /*@ Require 0 <= x && x < 100
      Ensure 0 <= __return && __return <= 3 */
{
  int y = 0;
  if (3 * x == 10) y = 7;
  if (3 * x <= 12) y = x;
  return y;
}
