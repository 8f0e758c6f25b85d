// expect: unproved
/* False twin of ring_get: for a negative h, h % 4 is negative (C truncates
   toward zero): the read's bounds are an obligation that is not proved. */
int get(int *a, int h)
/*@ With (l : list Z)
    Require -1000 < h && h < 1000 && IntArray::full(a, 4, l)
    Ensure __return == l[h % 4] && IntArray::full(a, 4, l) */
{
  return a[h % 4];
}
