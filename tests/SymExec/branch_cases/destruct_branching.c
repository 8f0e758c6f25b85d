void branching(int x)
  /*@ With (n : Z)
      Require x == n
      Ensure emp */
{
  /*@ Destruct with a : n < 0 || n > 5 */
  return;
}
