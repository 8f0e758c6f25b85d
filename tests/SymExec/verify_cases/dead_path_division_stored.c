// expect: unproved
// args: --arch 64 --endian little
/* dead_path_division_converted, the converted value stored into an array
   element: the write applies its specification on the path that can
   neither be refuted nor shown taken, and the division's obligation is left
   unproved. */
long f(int x, unsigned long y)
  /*@ Require x == 1 && y == 17774178385189586922
      Ensure __return == 0 */
{
  int a[2] = {0, 0};
  a[0] = (_Bool)(((y << 16) != 40000) ? 5 : (x / 0));
  return a[1];
}
