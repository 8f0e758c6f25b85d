// expect: failed
// As quick_step_wrap, with the result the steps would give folded over the
// integers (0 + 1 - 2 = -1): an unsigned value is never negative.
unsigned step(unsigned x)
  /*@ Require x == 0
      Ensure __return == 0 - 1 */
{
  unsigned y = x + 1;
  y = y - 2;
  return y;
}
