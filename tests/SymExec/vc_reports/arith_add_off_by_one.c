// expect: failed
/* False twin of arith_add: the Ensure is off by one. */
int add(int x, int y)
  /*@ Require 0 <= x && x < 100 && 0 <= y && y < 100
      Ensure __return == x + y + 1 */
{
  int z = x + y;
  return z;
}
