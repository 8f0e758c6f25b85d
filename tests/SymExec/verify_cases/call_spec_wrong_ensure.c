// expect: failed
/* False twin of call_spec: the caller's Ensure adds one too many. */
int inc(int x)
  /*@ Require 0 <= x && x < 100
      Ensure __return == x + 1 */
{
  return x + 1;
}

int inc2(int x)
  /*@ Require 0 <= x && x < 50
      Ensure __return == x + 3 */
{
  int y = inc(x);
  return inc(y);
}
