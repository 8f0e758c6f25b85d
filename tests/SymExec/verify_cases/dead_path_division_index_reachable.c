// expect: failed
// args: --arch 64 --endian little
/* Twin of dead_path_division_index: the branch that divides by 0 is taken,
   and the division stops the run. */
long f(int x, unsigned long y)
  /*@ Require x == 1 && y == 17774178385189586922
      Ensure __return == 0 */
{
  int a[2] = {0, 0};
  return a[(unsigned int)((x != 1) ? 0 : (x / 0))];
}
