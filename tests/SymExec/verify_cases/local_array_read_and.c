// expect: unproved
// args: --arch 64 --endian little
/* x & 1 is 0 or 1 for every x: the read's bounds are an obligation, left
   unproved (the solver reads & as an opaque operation). */
long f(int x)
  /*@ Require 0 <= x && x <= 2
      Ensure 1 == 1 */
{
  int a[2] = {1, 2};
  return a[x & 1];
}
