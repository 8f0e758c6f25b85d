/* An assertion without a "$" list is checked for every specification: the
   With variable of the second is unknown while the first is checked. */
int f(int a)
  /*@ sa
      With x
      Require a == x
      Ensure __return == x */
  /*@ sb
      With y
      Require a == y
      Ensure __return == y */
{
  /*@ Assert a == y */
  return a;
}
