/* The annotation names a specification the callee does not have. */
int next(int x)
  /*@ With v
      Require x == v && v < 100
      Ensure __return == v + 1 */
  ;

int caller(int x)
  /*@ Require x == 4
      Ensure emp */
{
  return next(x) /*@ where (nosuch) v = 4 */;
}
