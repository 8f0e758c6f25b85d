// expect: failed
// As quick_scaled, but 3 * x == 12 holds for x == 4.
int third(int x)
  /*@ Require 0 <= x && x < 100
      Ensure 0 <= __return && __return <= 3 */
{
  int y = 0;
  if (3 * x == 12) y = 7;
  if (3 * x < 10) y = x;
  return y;
}
