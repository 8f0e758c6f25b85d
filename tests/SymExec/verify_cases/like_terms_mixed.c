// expect: proved
// Runs of like terms between others: x's, y's, a written multiple of x and more copies, copies of x + 1.
int mixed(int x, int y)
  /*@ Require 0 <= x && x < 1000 && 0 <= y && y < 1000
      Ensure __return == 7 * x + 3 * y + 3 */
{
  return x + x + x + y + y + y + (2 * x + x + x) + ((x + 1) + (x + 1) + (x + 1)) - 3 * x;
}
