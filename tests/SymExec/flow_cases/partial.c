/* Partial invariants (without Assert): the cell of p is the frame. The
   second one's bound does not follow at entry and is not refuted there. */
int walk(int n, int *p)
  /*@ With m
      Require n == m && 0 <= m && m < 100 && *p == 3
      Ensure __return == m && *p == 3 */
{
  int i = 0;
  /*@ Inv 0 <= i && i <= m && n == m */
  while (i < n) {
    i = i + 1;
  }
  return i;
}

int walk_open(int n, int *p)
  /*@ With m
      Require n == m && 0 <= m && m < 100 && *p == 3
      Ensure __return == m && *p == 3 */
{
  int i = 0;
  /*@ Inv 0 <= i && i <= m && n == m && m < 50 */
  while (i < n) {
    i = i + 1;
  }
  return i;
}
