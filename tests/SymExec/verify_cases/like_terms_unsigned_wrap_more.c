// expect: failed
// As like_terms_unsigned_wrap, but at x = 3435973837 the sum wraps four times.
unsigned int five(unsigned int x)
  /*@ Require x == 3435973837
      Ensure __return == 5 * x - 12884901888 */
{
  return x + x + x + x + x;
}
