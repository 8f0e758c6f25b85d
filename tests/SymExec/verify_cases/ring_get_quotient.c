// expect: proved
/* h / 256 lies in [0, 3] for 0 <= h < 1024: 256 * (h / 256) <= h. */
int get(int *a, int h)
/*@ With (l : list Z)
    Require 0 <= h && h < 1024 && IntArray::full(a, 4, l)
    Ensure __return == l[h / 256] && IntArray::full(a, 4, l) */
{
  return a[h / 256];
}
