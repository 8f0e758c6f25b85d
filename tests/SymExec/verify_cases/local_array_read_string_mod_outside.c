// expect: unproved
// args: --arch 64 --endian little
/* False twin of local_array_read_string_mod: x % 4 is 3 for x == 3,
   outside the array of three bytes. */
long f(int x)
  /*@ Require 0 <= x && x <= 3
      Ensure 1 == 1 */
{
  char a[3] = "ab";
  return a[x % 4];
}
