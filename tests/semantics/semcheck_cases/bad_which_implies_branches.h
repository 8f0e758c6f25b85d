/* The premise of a which-implies step has one branch only. */
int f(int a)
  /*@ Require a > 0
      Ensure __return == a */
{
  /*@ a > 0 || a < 0 which implies a != 0 */
  return a;
}
