// expect: proved
// args: --arch 64 --endian little
/* x is known, and so are x % 2 and the element read. */
long f(int x)
  /*@ Require x == 3
      Ensure __return == 2 */
{
  int a[2] = {1, 2};
  return a[x % 2];
}
