// expect: failed
// args: --arch 64 --endian little
/* Twin of dead_path_division_converted: x == 1 takes the branch that
   divides by 0, and the values found show it: the division stops the run. */
long f(int x, unsigned long y)
  /*@ Require x == 1 && y == 17774178385189586922
      Ensure __return == 0 */
{
  unsigned int e = (x != 1) ? 5 : (x / 0);
  return 0;
}
