// expect: unproved
// args: --arch 64 --endian little
/* b is y ^ y, which is 0, so the path that reads through z (never given
   memory) cannot be taken; the solver reads ^ as an opaque operation and can
   neither refute the path nor find values for it: the read is left as an
   unproved obligation that the path cannot be taken, not a wrong program. */
int f(unsigned long y, int *z)
  /*@ Require y == 9097459664169995604
      Ensure __return == 0 */
{
  unsigned char b = y ^ y;
  if (b == 2) {
    return *z;
  }
  return 0;
}
