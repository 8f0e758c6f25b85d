/* A "$" list naming a specification the function lacks. */
int f(int a)
  /*@ sa
      Require a > 0
      Ensure __return == a */
  /*@ sb
      Require a < 0
      Ensure __return == a */
{
  /*@ Assert a > 0 $ (sc) */
  return a;
}
