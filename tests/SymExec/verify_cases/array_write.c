// expect: proved
/* An array element written at a bounded index. */
void set_first(int *a, int n)
  /*@ With (l : list Z)
      Require 0 < n && n < 1000 && IntArray::full(a, n, l)
      Ensure exists l2, IntArray::full(a, n, l2) */
{
  a[0] = 7;
}
