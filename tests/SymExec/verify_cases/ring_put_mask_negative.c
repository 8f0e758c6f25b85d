// expect: proved
/* & of a negative int keeps the bits of its two's complement: h & 3 lies in
   [0, 3] for every h, negative ones included. */
void put(int *a, int h, int v)
/*@ With (l : list Z)
    Require -1000 < h && h < 1000 && IntArray::full(a, 4, l)
    Ensure exists l2, IntArray::full(a, 4, l2) */
{
  a[h & 3] = v;
}
