/* The local claim is checked in "core" and the target scopes. */
/*@ include strategies "do.strategies" */
void scoped(int x)
  /*@ With (n : Z)
      Require n > 1 && x == n
      Ensure emp */
{
  /*@ n > 1 which implies n > 0 by tidy */
  return;
}
