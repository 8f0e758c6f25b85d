// expect: unproved
/* False twin of which_implies: the implied bound is too tight. */
int keep(int x)
  /*@ Require 0 <= x && x < 10
      Ensure 0 <= __return && __return < 20 */
{
  /*@ 0 <= x && x < 10 which implies 0 <= x && x < 5 */
  return x;
}
