// expect: unproved
// args: --arch 64 --endian little
/* dead_path_division_converted, the converted value passed to a call. */
long g(long v)
  /*@ Require v == 0
      Ensure __return == 0 */;

long f(int x, unsigned long y)
  /*@ Require x == 1 && y == 17774178385189586922
      Ensure __return == 0 */
{
  return g((_Bool)(((y << 16) != 40000) ? 0 : (x / 0)));
}
