// expect: unproved
/* False twin of ring_put: with h negative, h % 4 is negative too (C
   truncates toward zero), so the write may fall before the array. */
void put(int *a, int h, int v)
/*@ With (l : list Z)
    Require -1000 < h && h < 1000 && IntArray::full(a, 4, l)
    Ensure exists l2, IntArray::full(a, 4, l2) */
{
  a[h % 4] = v;
}
