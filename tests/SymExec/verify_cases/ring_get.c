// expect: proved
/* The ring buffer's read: h % 4 lies in [0, 4) for h >= 0. */
int get(int *a, int h)
/*@ With (l : list Z)
    Require 0 <= h && h < 1000 && IntArray::full(a, 4, l)
    Ensure __return == l[h % 4] && IntArray::full(a, 4, l) */
{
  return a[h % 4];
}
