/* which implies: a true and a false local claim, and "$" selectors that
   select nothing. */
void true_claim(int x)
  /*@ With (n : Z)
      Require n > 1 && x == n
      Ensure emp */
{
  /*@ n > 1 which implies n > 0 */
  return;
}

void false_claim(int x)
  /*@ With (n : Z)
      Require n > 1 && x == n
      Ensure emp */
{
  /*@ n > 1 which implies n > 5 */
  return;
}

void none_selected(int x)
  /*@ With (n : Z)
      Require n > 1 && x == n
      Ensure emp */
{
  /*@ n > 1 $ other which implies n > 0 */
  return;
}
