void underivable(int x)
  /*@ With (n : Z)
      Require x == n
      Ensure emp */
{
  /*@ Destruct with a : n < 0; b : n >= 0 */
  /*@ Branch join a b into c with n >= 0 */
  return;
}
