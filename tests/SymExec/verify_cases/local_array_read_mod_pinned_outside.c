// expect: failed
// args: --arch 64 --endian little
/* False twin of local_array_read_mod_pinned: x % 3 is 2, outside the array
   on the only path, so the read of memory the array does not hold stops
   the run. */
long f(int x)
  /*@ Require x == 2
      Ensure __return == 2 */
{
  int a[2] = {1, 2};
  return a[x % 3];
}
