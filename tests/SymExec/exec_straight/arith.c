/* A signed sum is safe only when the Require bounds it. */
int add_bounded(int x, int y)
  /*@ Require 0 <= x && x <= 100 && 0 <= y && y <= 100
      Ensure __return == x + y */
{
  int s;
  s = x + y;
  return s;
}

int add_free(int x, int y)
  /*@ Require emp
      Ensure __return == x + y */
{
  int s;
  s = x + y;
  return s;
}
