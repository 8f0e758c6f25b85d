/* Branch name, Branch join, Branch clear and Destruct statements, checked
   once per specification, and once as written in a function without
   specifications. */
int g(int n)
  /*@ With m
      Require n == m && m >= 0
      Ensure __return == m */
{
  /*@ Branch name p : n == m; q */
  /*@ Branch join p q into r with Assert n >= 0 */
  /*@ Branch join r with n == m */
  /*@ Branch clear r */
  /*@ Destruct with a : n == m; b c : n >= 0 */
  return n;
}

int h(int n) {
  /*@ Branch name p : n == 0; q */
  /*@ Branch join p q into r with Assert n == n */
  /*@ Branch clear r */
  /*@ Destruct with a : n > 0; b : n <= 0 */
  //@ Given k
  /*@ Assert n == k */
  /*@ n == 1 which implies n > 0 */
  return n;
}
