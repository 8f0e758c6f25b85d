// expect: failed
/* False twin of branch_join: the joined bound leaves out the high branch. */
int span(int x)
  /*@ Require 0 <= x && x < 10 || 20 <= x && x < 30
      Ensure 0 <= __return && __return < 30 */
{
  /*@ Branch name lo : x < 10; hi : 20 <= x */
  /*@ Branch join lo hi with Assert 0 <= x && x < 20 */
  return x;
}
