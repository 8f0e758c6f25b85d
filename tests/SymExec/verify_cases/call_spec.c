// expect: proved
/* Calls of a specified function whose precondition holds at each call. */
int inc(int x)
  /*@ Require 0 <= x && x < 100
      Ensure __return == x + 1 */
{
  return x + 1;
}

int inc2(int x)
  /*@ Require 0 <= x && x < 50
      Ensure __return == x + 2 */
{
  int y = inc(x);
  return inc(y);
}
