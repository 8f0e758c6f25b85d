// expect: proved
// No integer x has 3 * x == 10, and 3 * x < 10 means x <= 3: both bounds round the right way.
int third(int x)
  /*@ Require 0 <= x && x < 100
      Ensure 0 <= __return && __return <= 3 */
{
  int y = 0;
  if (3 * x == 10) y = 7;
  if (3 * x < 10) y = x;
  return y;
}
