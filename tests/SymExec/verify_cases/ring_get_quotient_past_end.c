// expect: unproved
/* False twin of ring_get_quotient: h == 1024 gives h / 256 == 4. */
int get(int *a, int h)
/*@ With (l : list Z)
    Require 0 <= h && h <= 1024 && IntArray::full(a, 4, l)
    Ensure __return == l[h / 256] && IntArray::full(a, 4, l) */
{
  return a[h / 256];
}
