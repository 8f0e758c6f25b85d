/* A where-annotation binds each variable once. */
int next(int x)
  /*@ With v
      Require x == v && v < 100
      Ensure __return == v + 1 */
  ;

int f(int x) {
  return next(x) /*@ where v = x,
                           v = x + 1 */;
}
