/* Without selectors, the annotation is checked under every specification:
   the copy for a cannot see b's With variable w. */
int next(int x)
  /*@ With v
      Require x == v && v < 100
      Ensure __return == v + 1 */
  ;

int twice(int x)
  /*@ a
      With u
      Require x == u && u < 50
      Ensure __return == u + 2 */
  /*@ b
      With w
      Require x == w && w < 10
      Ensure __return == w + 2 */
{
  return next(x) /*@ where v = w */;
}
