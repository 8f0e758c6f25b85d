// expect: failed
/* False twin of ring_put: h % 4 + 4 lies in [4, 8) for every allowed h, so
   the facts refute that the write is in the array: it stops as a write to
   memory not owned. */
void put(int *a, int h, int v)
/*@ With (l : list Z)
    Require 0 <= h && h < 1000 && IntArray::full(a, 4, l)
    Ensure exists l2, IntArray::full(a, 4, l2) */
{
  a[h % 4 + 4] = v;
}
