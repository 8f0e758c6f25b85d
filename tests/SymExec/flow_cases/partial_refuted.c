/* A partial invariant refuted at entry: i starts at 0, not 1. */
int walk_refuted(int n, int *p)
  /*@ With m
      Require n == m && 0 <= m && m < 100 && *p == 3
      Ensure __return == m && *p == 3 */
{
  int i = 0;
  /*@ Inv 1 <= i && i <= m && n == m */
  while (i < n) {
    i = i + 1;
  }
  return i;
}
