// expect: proved
// Sixty increments and decrements: each overflow bound follows from the bounds of x, the largest x included.
int straight(int x)
  /*@ Require 0 <= x && x < 2147483647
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
