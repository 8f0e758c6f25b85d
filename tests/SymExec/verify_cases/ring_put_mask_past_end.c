// expect: unproved
/* False twin of ring_put: h & 4 is 4 for h == 4, one past the end. The
   write replaces the element and leaves its bounds as an obligation, which
   is not proved. */
void put(int *a, int h, int v)
/*@ With (l : list Z)
    Require 0 <= h && h < 1000 && IntArray::full(a, 4, l)
    Ensure exists l2, IntArray::full(a, 4, l2) */
{
  a[h & 4] = v;
}
