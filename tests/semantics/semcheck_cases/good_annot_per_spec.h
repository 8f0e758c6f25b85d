/* Annotations of a body with two specifications: each assertion item and
   each annotation statement is checked once per specification with that
   specification's With variables in scope, or only for the specifications
   its "$" list names. Named specifications also reach their With variables
   as <name>_<specification>. */
int f(int a)
  /*@ sa
      With x
      Require a == x
      Ensure __return == x */
  /*@ sb
      With y
      Require a == y && y > 0
      Ensure __return == y */
{
  /*@ Assert a == a */
  /*@ Assert a == x $ (sa) */
  /*@ Assert a == y $ (sb) */
  /*@ Assert a == x_sa $ (sa) */
  /*@ Assert a == 0 || a > 0 */
  /*@ a > 0 which implies a >= 1 */
  /*@ exists u, a == u which implies a == a */
  //@ Given z
  /*@ Assert a + 1 == z + 1 */
  //@ Given w $ (sb)
  /*@ Assert a == w $ (sb) */
  /*@ do simple */
  return a;
}
