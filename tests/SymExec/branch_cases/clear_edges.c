/* Branch clear selecting nothing warns; clearing everything leaves no
   branch and records no entailment. */
void nothing(int x)
  /*@ With (n : Z)
      Require x == n
      Ensure emp */
{
  /*@ Branch clear other */
  return;
}

void everything(int x)
  /*@ With (n : Z)
      Require x == n && n < 0 || x == n && n > 0
      Ensure emp */
{
  /*@ Branch clear all */
  return;
}
