// expect: proved
// args: --arch 64 --endian little
/* x / 2 is 0 or 1 for the allowed x: the solver knows
   2 * (x / 2) <= x < 2 * (x / 2) + 2 for x >= 0, so the read's bounds are
   proved. */
long f(int x)
  /*@ Require 0 <= x && x <= 2
      Ensure 1 == 1 */
{
  int a[2] = {1, 2};
  return a[x / 2];
}
