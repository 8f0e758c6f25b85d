// expect: unproved
// args: --arch 64 --endian little
/* As dead_path_modulo_plain, the quotient also in a sum: the division by
   zero is met by the sum's overflow condition as well as by the return, and
   each obligation is left unproved. */
int f(int x, int y)
  /*@ Require 200 <= x && x <= 201 && y == 0
      Ensure __return == 5 */
{
  if (65535 != (x ^ 65534)) {
    return 5;
  }
  return 5 % y + 1;
}
