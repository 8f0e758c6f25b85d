/* Partial assertions over a logic variable: a residue that follows from the
   state, and its twin that does not. */
void follows(int x)
  /*@ With (n : Z)
      Require n > 0 && x == n
      Ensure emp */
{
  /*@ n >= 1 */
  return;
}

void open(int x)
  /*@ With (n : Z)
      Require n > 0 && x == n
      Ensure emp */
{
  /*@ n >= 2 */
  return;
}
