/* A partial assertion the state refutes. */
void failing(int x)
  /*@ With (n : Z)
      Require n > 1 && x == n
      Ensure emp */
{
  /*@ n < 0 */
  return;
}
