// expect: proved
/* A short circuit whose right operand is a plain value splits on it; the
   case the state refutes (n == 0 under 0 < n) is dropped before anything
   runs on it, so the array read after it only meets the possible paths. */
int first(int x, int n, int *a)
  /*@ With l
      Require 0 < n && n < 100 && IntArray::full(a, n, l)
      Ensure __return == l[0] && IntArray::full(a, n, l) */
{
  int t = (x != 5) || n;
  int u = (x == 5) && n;
  int r = a[0];
  return r;
}
