/* An annotation statement whose "$" list names a specification the
   function lacks. */
int f(int a)
  /*@ sa
      Require a > 0
      Ensure __return == a */
{
  /*@ a > 0 which implies a >= 1 $ (sb) */
  return a;
}
