void exists(int x)
  /*@ With (n : Z)
      Require x == n
      Ensure emp */
{
  /*@ Destruct with a : exists k, n == k + 1 */
  return;
}
