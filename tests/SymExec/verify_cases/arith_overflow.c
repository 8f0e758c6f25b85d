// expect: unproved
/* False twin of arith_add: without the upper bounds the addition may
   overflow, so its safety condition does not follow. */
int add(int x, int y)
  /*@ Require 0 <= x && 0 <= y
      Ensure __return == x + y */
{
  int z = x + y;
  return z;
}
