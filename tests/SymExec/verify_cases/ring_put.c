// expect: proved
/* A ring buffer's write: h & 3 lies in [0, 3] for every h, so the element
   written is in the array and the array is whole again afterwards. */
void put(int *a, int h, int v)
/*@ With (l : list Z)
    Require 0 <= h && h < 1000 && IntArray::full(a, 4, l)
    Ensure exists l2, IntArray::full(a, 4, l2) */
{
  a[h & 3] = v;
}
