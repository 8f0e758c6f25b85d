// expect: unproved
/* False twin of call_spec: the caller's bound does not give the callee's
   precondition. */
int inc(int x)
  /*@ Require 0 <= x && x < 100
      Ensure __return == x + 1 */
{
  return x + 1;
}

int inc2(int x)
  /*@ Require 0 <= x && x < 200
      Ensure __return == x + 2 */
{
  int y = inc(x);
  return inc(y);
}
