// expect: unproved
// args: --arch 64 --endian little
/* Twin of dead_path_division_stored: x == 1 takes the branch that divides
   by 0, and its obligation is not proved. */
long f(int x, unsigned long y)
  /*@ Require x == 1 && y == 17774178385189586922
      Ensure __return == 0 */
{
  int a[2] = {0, 0};
  a[0] = (_Bool)((x != 1) ? 5 : (x / 0));
  return a[1];
}
