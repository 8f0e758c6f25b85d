/* The assertion of a Branch name case goes through the annotation checks. */
int f(int a)
  /*@ Require a > 0
      Ensure __return == a */
{
  /*@ Branch name p : a == b; q */
  return a;
}
