/* do runs the rules of a scope of a strategy file on the selected branch;
   the rewrite is an entailment obligation. A sound rule is proved; the
   scope whose rule adds a false fact never is (last: it stops the run). */
/*@ include strategies "branch_do.strategies" */
int tidy(int x)
  /*@ With (n : Z)
      Require x == n && n < 0 || x == n && n > 0
      Ensure __return == n */
{
  /*@ Branch name neg : n < 0; pos : n > 0 */
  /*@ do tidy $ pos */
  return x;
}

int wrong(int x)
  /*@ With (n : Z)
      Require x == n && n < 0 || x == n && n > 0
      Ensure __return == n */
{
  /*@ Branch name neg : n < 0; pos : n > 0 */
  /*@ do wrong $ pos */
  return x;
}
