// expect: proved
// Constant steps of an unsigned value are folded only where no wrap lies
// between them: 0 + 1 - 2 is 4294967295.
unsigned step(unsigned x)
  /*@ Require x == 0
      Ensure __return == 4294967295 */
{
  unsigned y = x + 1;
  y = y - 2;
  return y;
}
