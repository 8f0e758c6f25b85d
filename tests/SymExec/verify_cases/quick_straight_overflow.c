// expect: unproved
// As quick_straight, but x may be the largest int: the first increment overflows.
int straight(int x)
  /*@ Require 0 <= x && x <= 2147483647
      Ensure __return == x || __return == x + 1 */
{
  int y = x;
  y = y + 1;
  y = y - 1;
  y = y + 1;
  y = y - 1;
  y = y + 1;
  y = y - 1;
  y = y + 1;
  y = y - 1;
  y = y + 1;
  y = y - 1;
  y = y + 1;
  y = y - 1;
  y = y + 1;
  y = y - 1;
  y = y + 1;
  y = y - 1;
  y = y + 1;
  y = y - 1;
  y = y + 1;
  y = y - 1;
  y = y + 1;
  y = y - 1;
  y = y + 1;
  y = y - 1;
  y = y + 1;
  y = y - 1;
  y = y + 1;
  y = y - 1;
  y = y + 1;
  y = y - 1;
  y = y + 1;
  y = y - 1;
  y = y + 1;
  y = y - 1;
  y = y + 1;
  y = y - 1;
  y = y + 1;
  y = y - 1;
  y = y + 1;
  y = y - 1;
  y = y + 1;
  y = y - 1;
  y = y + 1;
  y = y - 1;
  y = y + 1;
  y = y - 1;
  y = y + 1;
  y = y - 1;
  y = y + 1;
  y = y - 1;
  y = y + 1;
  y = y - 1;
  y = y + 1;
  y = y - 1;
  y = y + 1;
  y = y - 1;
  y = y + 1;
  y = y - 1;
  y = y + 1;
  y = y - 1;
  return y;
}
