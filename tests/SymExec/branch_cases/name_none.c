void none(int x)
  /*@ With (n : Z)
      Require x == n && n < 0 || x == n && n > 0
      Ensure emp */
{
  /*@ Branch name zero : n == 0 */
  return;
}
