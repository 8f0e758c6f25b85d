// expect: proved
// args: --arch 64 --endian little
/* x & 1 is 0 or 1 for every x: the solver knows 0 <= x & m <= m, so the
   read's bounds are proved. */
long f(int x)
  /*@ Require 0 <= x && x <= 2
      Ensure 1 == 1 */
{
  int a[2] = {1, 2};
  return a[x & 1];
}
