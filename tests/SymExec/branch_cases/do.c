/* do runs the rules of a scope loaded from a strategy file on the selected
   branches only; the rewrite is an entailment obligation in that scope. */
/*@ include strategies "do.strategies" */
void rewrite(int x)
  /*@ With (n : Z)
      Require x == n && n < 0 || x == n && n > 0
      Ensure emp */
{
  /*@ Branch name neg : n < 0; pos : n > 0 */
  /*@ do tidy $ pos */
  return;
}
