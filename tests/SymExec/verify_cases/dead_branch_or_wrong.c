// expect: unproved
/* False twin of dead_branch_or: the read gives the first element, not the
   second. */
int first(int x, int n, int *a)
  /*@ With l
      Require 1 < n && n < 100 && IntArray::full(a, n, l)
      Ensure __return == l[1] && IntArray::full(a, n, l) */
{
  int t = (x != 5) || n;
  int u = (x == 5) && n;
  int r = a[0];
  return r;
}
