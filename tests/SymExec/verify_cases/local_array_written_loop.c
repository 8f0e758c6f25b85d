// expect: proved
// args: --arch 64 --endian little
// A loop that writes every element leaves the segments it wrote; the array
// they make is released at the end like one an initialiser wrote.
int zeroes(int n)
  /*@ Require n == 4
      Ensure __return == 0 */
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
