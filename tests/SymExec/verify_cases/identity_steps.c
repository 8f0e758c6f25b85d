// expect: proved
// Steps by 0 and by 1 are the value they step from: a long chain of them stays of one size.
int same(int x)
  /*@ Require 0 <= x && x < 100
      Ensure __return == x */
{
  return (x + 0 - 0) * 1 + 0 + 0 + 0 + 0 + 0 + 0 + 0 + 0 + 0 + 0 + 0 + 0;
}
