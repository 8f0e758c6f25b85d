// expect: failed
// args: --arch 64 --endian little
/* Twin of dead_path_shift: b is y - y, so the path that shifts by 300 is
   taken, and folding the shift stops the run. */
int f(unsigned long y, int s)
  /*@ Require y == 9097459664169995604 && s == 300
      Ensure __return == 0 */
{
  unsigned char b = y - y;
  if (b == 0) {
    return 1 << s;
  }
  return 0;
}
