// expect: unproved
// args: --arch 64 --endian little
/* dead_path_division_converted with %. */
long f(int x, unsigned long y)
  /*@ Require x == 1 && y == 17774178385189586922
      Ensure __return == 0 */
{
  unsigned int e = ((y << 16) != 40000) ? 5 : (x % 0);
  return 0;
}
