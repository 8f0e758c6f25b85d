/* which implies: a claim that follows from the state (proved) and one that
   does not (its claim stays unproved). */
int keep(int x)
  /*@ Require 0 <= x && x < 10
      Ensure 0 <= __return && __return < 20 */
{
  /*@ 0 <= x && x < 10 which implies 0 <= x && x < 20 */
  return x;
}

int keep_wrong(int x)
  /*@ Require 0 <= x && x < 10
      Ensure 0 <= __return && __return < 20 */
{
  /*@ 0 <= x && x < 10 which implies 5 <= x && x < 20 */
  return x;
}
