// expect: unproved
// args: --arch 64 --endian little
/* dead_path_division_converted, the converted value an array index. */
long f(int x, unsigned long y)
  /*@ Require x == 1 && y == 17774178385189586922
      Ensure __return == 0 */
{
  int a[2] = {0, 0};
  return a[(unsigned int)(((y << 16) != 40000) ? 0 : (x / 0))];
}
