void all(int x)
  /*@ With (n : Z)
      Require x == n
      Ensure emp */
{
  /*@ Branch name all */
  return;
}
