// expect: failed
/* False twin of dead_path_parity: x = 0, y = 4 takes the path that returns
   1, and the values found show it. */
int f(int x, int y)
  /*@ Require -100 <= x && x <= 100 && -100 <= y && y <= 100
      Ensure __return == 0 */
{
  if (2 * x + 2 * y == 8) return 1;
  return 0;
}
