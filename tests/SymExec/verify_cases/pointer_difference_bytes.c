// expect: unproved
// args: --arch 64 --endian little
// The difference in bytes is not C's value.
long bytes(int i)
  /*@ With u
      Require i == 1
      Ensure __return == 8 || u == 0 */
{
  int a[4];
  int *p = a + i;
  int *q = a + 3;
  return q - p;
}
