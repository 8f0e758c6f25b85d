/* Branch clear of a contradictory branch (proved), then, last because it
   stops the run, clearing a feasible branch (never proved). */
int dead(int x)
  /*@ Require 0 <= x && x < 10
      Ensure __return == x */
{
  /*@ Destruct with neg : x < 0; nonneg : x >= 0 */
  /*@ Branch clear neg */
  return x;
}

int live(int x)
  /*@ Require -10 < x && x < 10
      Ensure __return == x */
{
  /*@ Destruct with neg : x < 0; nonneg : x >= 0 */
  /*@ Branch clear neg */
  return x;
}
