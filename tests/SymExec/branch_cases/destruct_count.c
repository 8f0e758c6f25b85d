void count(int x)
  /*@ With (n : Z)
      Require x == n
      Ensure emp */
{
  /*@ Destruct with a b : n < 0; c : n >= 0 */
  return;
}
