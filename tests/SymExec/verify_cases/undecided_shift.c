// expect: unproved
/* Left undecided by design: a signed << is an uninterpreted term for the
   solver, so neither its range conditions (against Zpow(2, 31)) nor its
   value as x * 8 are decided, although both hold. */
int shift(int x)
  /*@ Require 0 <= x && x < 256
      Ensure __return == x * 8 */
{
  return x << 3;
}
