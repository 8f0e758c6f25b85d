// expect: unproved
// args: --arch 64 --endian little
/* False twin of local_array_read_mod: x % 3 is 2 for x == 2, outside the
   array: the read's bounds are not proved. */
long f(int x)
  /*@ Require 0 <= x && x <= 2
      Ensure 1 == 1 */
{
  int a[2] = {1, 2};
  return a[x % 3];
}
