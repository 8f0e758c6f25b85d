// expect: unproved
/* False twin of ring_get: h % 5 is 4 for h == 4, one past the end. */
int get(int *a, int h)
/*@ With (l : list Z)
    Require 0 <= h && h < 1000 && IntArray::full(a, 4, l)
    Ensure __return == l[h % 5] && IntArray::full(a, 4, l) */
{
  return a[h % 5];
}
