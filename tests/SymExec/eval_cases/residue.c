/* A partial assertion over a logic variable only: its undecided proposition
   is the residue of the partial-solve record. */
void residue(int x)
  /*@ With (n : Z)
      Require n > 0 && x == n
      Ensure emp */
{
  /*@ n * n == 4 */
  return;
}
