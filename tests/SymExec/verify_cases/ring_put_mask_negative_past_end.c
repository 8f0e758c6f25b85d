// expect: unproved
/* False twin of ring_put_mask_negative: -4 & 7 is 4, one past the end. */
void put(int *a, int h, int v)
/*@ With (l : list Z)
    Require -1000 < h && h < 1000 && IntArray::full(a, 4, l)
    Ensure exists l2, IntArray::full(a, 4, l2) */
{
  a[h & 7] = v;
}
