/* A which-implies step over a logic variable. */
void implies(int x)
  /*@ With (n : Z)
      Require n > 1 && x == n
      Ensure emp */
{
  /*@ n > 1 which implies n > 0 */
  return;
}
