// expect: failed
// args: --arch 64 --endian little
/* Twin of dead_path_write: the path that writes through z is taken. */
int f(unsigned long y, int *z)
  /*@ Require y == 9097459664169995604
      Ensure __return == 0 */
{
  unsigned char b = y - y;
  if (b == 0) {
    *z = 1;
  }
  return 0;
}
