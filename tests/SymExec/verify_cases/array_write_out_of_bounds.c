// expect: unproved
/* False twin of array_write: with n == 0 allowed the index may be out of
   bounds. The array is held whole and the facts do not refute 0 < n: the
   write takes the element and leaves 0 <= 0 && 0 < n as an obligation,
   not proved. */
void set_first(int *a, int n)
  /*@ With (l : list Z)
      Require 0 <= n && n < 1000 && IntArray::full(a, n, l)
      Ensure exists l2, IntArray::full(a, n, l2) */
{
  a[0] = 7;
}
