// expect: unproved
// args: --arch 64 --endian little
/* False twin of local_array_read_div: x == 4 reads a[2], outside the
   array. */
long f(int x)
  /*@ Require 0 <= x && x <= 4
      Ensure 1 == 1 */
{
  int a[2] = {1, 2};
  return a[x / 2];
}
