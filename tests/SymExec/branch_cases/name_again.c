void again(int x)
  /*@ With (n : Z)
      Require x == n && n < 0 || x == n && n > 0
      Ensure emp */
{
  /*@ Branch name small : n < 5; neg : n < 0 */
  return;
}
