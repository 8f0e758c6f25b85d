// expect: proved
/* Branch name and Branch join over the two branches of a precondition. */
int span(int x)
  /*@ Require 0 <= x && x < 10 || 20 <= x && x < 30
      Ensure 0 <= __return && __return < 30 */
{
  /*@ Branch name lo : x < 10; hi : 20 <= x */
  /*@ Branch join lo hi with Assert 0 <= x && x < 30 */
  return x;
}
