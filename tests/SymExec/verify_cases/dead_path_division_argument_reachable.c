// expect: unproved
// args: --arch 64 --endian little
/* Twin of dead_path_division_argument: the branch that divides by 0 is
   taken, and its obligation is not proved. */
long g(long v)
  /*@ Require v == 0
      Ensure __return == 0 */;

long f(int x, unsigned long y)
  /*@ Require x == 1 && y == 17774178385189586922
      Ensure __return == 0 */
{
  return g((_Bool)((x != 1) ? 0 : (x / 0)));
}
