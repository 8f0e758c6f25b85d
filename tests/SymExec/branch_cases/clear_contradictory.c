/* Branch clear of a contradictory branch: the clearing is proved. */
void contradictory(int x)
  /*@ With (n : Z)
      Require x == n
      Ensure emp */
{
  /*@ Destruct with neg : n < 0; nonneg : n >= 0 */
  /*@ Destruct $ neg with both : n > 0; neither : n <= 0 */
  /*@ Branch clear both */
  return;
}
