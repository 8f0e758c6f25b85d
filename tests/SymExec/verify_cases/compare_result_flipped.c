// expect: failed
/* False twin of compare_result: the cases are swapped. */
int above(int x)
  /*@ Require 0 <= x && x < 100
      Ensure (x - 1 > 5 && __return == 0) || (x - 1 <= 5 && __return == 1) */
{
  return x - 1 > 5;
}
