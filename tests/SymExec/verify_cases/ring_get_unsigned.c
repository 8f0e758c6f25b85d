// expect: proved
/* An unsigned index is never negative: h % 4u lies in [0, 4) and h / 1024
   in [0, 4194304) for every h. */
unsigned int get(unsigned int *a, unsigned int h)
/*@ With (l : list Z)
    Require UIntArray::full(a, 4, l)
    Ensure __return == l[h % 4] && UIntArray::full(a, 4, l) */
{
  return a[h % 4u];
}
