// expect: unproved
// args: --arch 64 --endian little
/* As dead_path_read, with a write through z on the path that cannot be
   taken. */
int f(unsigned long y, int *z)
  /*@ Require y == 9097459664169995604
      Ensure __return == 0 */
{
  unsigned char b = y ^ y;
  if (b == 2) {
    *z = 1;
  }
  return 0;
}
