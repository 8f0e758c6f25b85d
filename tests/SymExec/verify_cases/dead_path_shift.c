// expect: unproved
// args: --arch 64 --endian little
/* b is y ^ y, which is 0, so the path that shifts by s == 300 cannot be
   taken; the solver reads ^ as an opaque operation and can neither refute it
   nor show it taken: the shift amount met while checking it leaves the
   obligations unproved. */
int f(unsigned long y, int s)
  /*@ Require y == 9097459664169995604 && s == 300
      Ensure __return == 0 */
{
  unsigned char b = y ^ y;
  if (b == 2) {
    return 1 << s;
  }
  return 0;
}
