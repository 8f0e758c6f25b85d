/* Branch name: an unconditioned case names every branch; conditioned
   cases name the branches where their condition holds. */
void unconditioned(int x)
  /*@ With (n : Z)
      Require x == n && n < 0 || x == n && n > 0
      Ensure emp */
{
  /*@ Branch name every */
  return;
}

void conditioned(int x)
  /*@ With (n : Z)
      Require x == n && n < 0 || x == n && n > 0
      Ensure emp */
{
  /*@ Branch name neg : n < 0; pos : n > 0 */
  return;
}
