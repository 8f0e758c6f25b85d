// expect: unproved
// args: --arch 64 --endian little
/* dead_path_shift with a right shift by s == -3. */
int f(unsigned long y, int s)
  /*@ Require y == 9097459664169995604 && s == -3
      Ensure __return == 0 */
{
  unsigned char b = y ^ y;
  if (b == 2) {
    return 1 >> s;
  }
  return 0;
}
