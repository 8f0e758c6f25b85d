/* The invariant's bound n < 50 does not follow from the precondition: the
   entry entailment stays unproved. */
int count_to(int n)
  /*@ With m
      Require n == m && 0 <= m && m < 100
      Ensure __return == m */
{
  int i = 0;
  /*@ Inv Assert 0 <= i && i <= m && n == m && m < 50 */
  while (i < n) {
    i = i + 1;
  }
  return i;
}
