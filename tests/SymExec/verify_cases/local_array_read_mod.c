// expect: proved
// args: --arch 64 --endian little
/* x % 2 is 0 or 1 for the allowed x, so the read is in the array: the
   solver knows that x % d lies in [0, d) for x >= 0. */
long f(int x)
  /*@ Require 0 <= x && x <= 2
      Ensure 1 == 1 */
{
  int a[2] = {1, 2};
  return a[x % 2];
}
