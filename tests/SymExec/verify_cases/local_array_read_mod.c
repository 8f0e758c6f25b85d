// expect: unproved
// args: --arch 64 --endian little
/* x % 2 is 0 or 1 for the allowed x, so the read is in the array; the
   solver reads % as an opaque operation, so the read's bounds are left as an
   obligation, unproved, instead of stopping the run. */
long f(int x)
  /*@ Require 0 <= x && x <= 2
      Ensure 1 == 1 */
{
  int a[2] = {1, 2};
  return a[x % 2];
}
