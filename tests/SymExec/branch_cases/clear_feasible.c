/* Branch clear of a feasible branch is never proved: its false target stays
   unproved, and the entailment to the remaining branch stops the run. */
void feasible(int x)
  /*@ With (n : Z)
      Require x == n
      Ensure emp */
{
  /*@ Destruct with neg : n < 0; nonneg : n >= 0 */
  /*@ Branch clear nonneg */
  return;
}
