// expect: failed
/* False twin of dead_path_parity: the undecided path is left unproved, but
   the reachable one returns 1 as well and ends the run. */
int f(int x, int y)
  /*@ Require -100 <= x && x <= 100 && -100 <= y && y <= 100
      Ensure __return == 0 */
{
  if (2 * x + 2 * y == 7) return 1;
  return 1;
}
