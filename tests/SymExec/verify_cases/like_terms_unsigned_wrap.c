// expect: proved
// Five copies of an unsigned x wrap three times: at x = 3435973836 the sum is 5 * x less 3 * 2^32.
unsigned int five(unsigned int x)
  /*@ Require x == 3435973836
      Ensure __return == 5 * x - 12884901888 */
{
  return x + x + x + x + x;
}
