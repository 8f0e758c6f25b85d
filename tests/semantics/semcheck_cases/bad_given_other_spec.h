/* A Given variable declared for one specification is not seen by the
   others. */
int f(int a)
  /*@ sa
      Require a > 0
      Ensure __return == a */
  /*@ sb
      Require a < 0
      Ensure __return == a */
{
  //@ Given z $ (sa)
  /*@ Assert a == z $ (sa) */
  /*@ Assert a == z $ (sb) */
  return a;
}
