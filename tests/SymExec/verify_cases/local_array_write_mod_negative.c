// expect: unproved
// args: --arch 64 --endian little
/* False twin of local_array_write_mod: for a negative x, x % 4 is negative
   (C truncates toward zero) and the write falls before the array. */
int f(int x)
  /*@ Require -1000 < x && x < 1000
      Ensure __return == 0 */
{
  int a[4] = {1, 2, 3, 4};
  a[x % 4] = 9;
  return 0;
}
