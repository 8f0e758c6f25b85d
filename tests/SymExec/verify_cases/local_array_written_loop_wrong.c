// expect: unproved
// args: --arch 64 --endian little
// The same loop; the claim of the result is off by one.
int zeroes(int n)
  /*@ With u
      Require n == 4
      Ensure __return == 1 || u == 0 */
{
  int a[4];
  int i = 0;
  /*@ Inv Assert 0 <= i && i <= 4 && n == 4 && exists l, IntArray::seg(a, 0, i, l) * IntArray::undef_seg(a, i, 4) */
  while (i < 4) {
    a[i] = 0;
    i = i + 1;
  }
  return 0;
}
