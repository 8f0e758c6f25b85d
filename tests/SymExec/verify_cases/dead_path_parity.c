// expect: unproved
/* The path 2 * x + 2 * y == 7 cannot be taken (an even number is never 7),
   but elimination over the rationals neither refutes it nor finds values for
   it: the return obligation that contradicts it is left unproved, not
   reported as a wrong contract. */
int f(int x, int y)
  /*@ Require -100 <= x && x <= 100 && -100 <= y && y <= 100
      Ensure __return == 0 */
{
  if (2 * x + 2 * y == 7) return 1;
  return 0;
}
