// expect: failed
/* C refuses "0x": the bound is no number, never x < 0 (which would make the
   contract vacuous). */
int f(int x)
  /*@ Require 0 <= x && x < 0x
      Ensure __return == 0 */
{
  return x;
}
