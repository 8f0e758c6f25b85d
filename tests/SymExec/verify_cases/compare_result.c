// expect: proved
/* A function that returns a comparison: the Ensure states its two cases. */
int above(int x)
  /*@ Require 0 <= x && x < 100
      Ensure (x - 1 > 5 && __return == 1) || (x - 1 <= 5 && __return == 0) */
{
  return x - 1 > 5;
}
