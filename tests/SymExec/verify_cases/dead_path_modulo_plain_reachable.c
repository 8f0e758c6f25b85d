// expect: failed
// args: --arch 64 --endian little
/* Twin of dead_path_modulo_plain: x == 200 takes the path of 5 % y with
   y == 0, and the values found show it: the division by zero stops the run. */
int f(int x, int y)
  /*@ Require 200 <= x && x <= 201 && y == 0
      Ensure __return == 5 */
{
  if (x != 200) {
    return 5;
  }
  return 5 % y;
}
