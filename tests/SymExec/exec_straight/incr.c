/* A postfix increment inside an expression leaves the old value as the
   operand; a prefix one the new value. */
int incr(int x)
  /*@ Require 0 <= x && x < 100
      Ensure __return == 2 * x + 3 */
{
  int y;
  int z;
  y = x;
  z = y++ + 1;
  z = z + ++y;
  return z;
}

int incr_wrong(int x)
  /*@ Require 0 <= x && x < 100
      Ensure __return == 2 * x + 3 && x < 50 */
{
  int y;
  int z;
  y = x;
  z = y++ + 1;
  z = z + ++y;
  return z;
}
