// expect: proved
/* x / 2 is at most 6 and y - 200 at least 49, so the path that returns 1
   cannot be taken: the solver bounds the quotient (2 * (x / 2) <= x) and
   refutes the path. */
int f(unsigned int x, unsigned char y)
  /*@ Require x <= 12 && 249 <= y
      Ensure __return == 0 */
{
  if (x / 2 > y - 200) return 1;
  return 0;
}
