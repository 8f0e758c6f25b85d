/* Two Require branches are joined by orp, and so are two Ensure branches. */
int sign(int x)
  /*@ nonzero
      Require x < 0 || 0 < x
      Ensure __return == 1 || __return == -1 */
  ;
