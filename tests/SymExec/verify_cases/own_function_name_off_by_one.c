// expect: unproved
/* False twin of own_function_name: each bound admits -1, so need's
   precondition fails in k, j and m. Written at the function's address, the
   parameter's or local's cell would meet the function's in one file. */
void need(int v, int w)
  /*@ Require v >= w
      Ensure emp */;

int other(int x)
  /*@ Require 0 <= x && x < 100
      Ensure __return == x */
{
  return x;
}

int k(int k)
  /*@ Require -1 <= k && k < 100
      Ensure __return == k + 1 */
{
  k = k + 1;
  need(k, 1);
  return k;
}

int j(int other)
  /*@ Require -1 <= other && other < 100
      Ensure __return == other + 1 */
{
  other = other + 1;
  need(other, 1);
  return other;
}

int m(int x)
  /*@ Require -1 <= x && x < 100
      Ensure __return == x + 1 */
{
  int m = x + 1;
  need(m, 1);
  return m;
}
