// expect: failed
// args: --arch 64 --endian little
/* Twin of dead_path_read: b is y - y, so the path that reads through z is
   taken, and the read of memory never given stops the run. */
int f(unsigned long y, int *z)
  /*@ Require y == 9097459664169995604
      Ensure __return == 0 */
{
  unsigned char b = y - y;
  if (b == 0) {
    return *z;
  }
  return 0;
}
