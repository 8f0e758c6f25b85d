// expect: proved
/* Straight-line arithmetic whose bounds rule out overflow. */
int add(int x, int y)
  /*@ Require 0 <= x && x < 100 && 0 <= y && y < 100
      Ensure __return == x + y */
{
  int z = x + y;
  return z;
}
