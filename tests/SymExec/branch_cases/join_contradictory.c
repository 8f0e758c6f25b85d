/* A partial join of a single contradictory branch: the joined state takes
   the target name at its place. */
void nostate(int x)
  /*@ With (n : Z)
      Require x == n
      Ensure emp */
{
  /*@ Destruct with neg : n < 0; nonneg : n >= 0 */
  /*@ Destruct $ neg with both : n > 0; neither : n <= 0 */
  /*@ Branch join both into z with emp */
  return;
}
