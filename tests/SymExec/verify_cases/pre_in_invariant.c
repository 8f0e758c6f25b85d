// expect: proved
/* x@pre in a loop invariant: the parameter counts down to zero. */
int countdown(int n)
  /*@ With n0
      Require n == n0 && 0 <= n && n < 1000
      Ensure __return == n0 */
{
  int r = 0;
  /*@ Inv Assert 0 <= n && n + r == n@pre && n@pre == n0 && n0 < 1000 */
  while (n > 0) {
    n = n - 1;
    r = r + 1;
  }
  return r;
}
