/* A partial loop invariant over the two entry states of a disjunction. */
void invariant(int x)
  /*@ With (n : Z)
      Require n < 0 && x == n || n > 0 && x == n
      Ensure emp */
{
  /*@ Inv n != 0 */
  while (0) {
  }
  return;
}
