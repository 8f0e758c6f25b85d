// expect: unproved
// args: --arch 64 --endian little
/* dead_path_modulo over plain integers. */
int f(int x, int y)
  /*@ Require 200 <= x && x <= 201 && y == 0
      Ensure __return == 5 */
{
  if (65535 != (x ^ 65534)) {
    return 5;
  }
  return 5 % y;
}
