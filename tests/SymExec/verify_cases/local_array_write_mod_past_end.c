// expect: unproved
// args: --arch 64 --endian little
/* False twin of local_array_write_mod: x % 4 + 1 is 4 for x == 3, one past
   the end; the write leaves its bounds as an obligation, not proved. */
int f(int x)
  /*@ Require 0 <= x && x < 1000
      Ensure __return == 0 */
{
  int a[4] = {1, 2, 3, 4};
  a[x % 4 + 1] = 9;
  return 0;
}
