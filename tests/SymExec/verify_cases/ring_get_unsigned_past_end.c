// expect: unproved
/* False twin of ring_get_unsigned: h % 5u reaches 4, one past the end. */
unsigned int get(unsigned int *a, unsigned int h)
/*@ With (l : list Z)
    Require UIntArray::full(a, 4, l)
    Ensure __return == l[h % 5] && UIntArray::full(a, 4, l) */
{
  return a[h % 5u];
}
