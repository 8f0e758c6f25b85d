// expect: proved
/* continue in a for loop: only even steps count. */
int evens(int n)
  /*@ Require 0 <= n && n < 100
      Ensure 0 <= __return && __return <= n */
{
  int c = 0;
  int i;
  /*@ Inv Assert 0 <= i && i <= n && 0 <= c && c <= i && n == n@pre && n < 100 */
  for (i = 0; i < n; i++) {
    if (i % 2 == 1) {
      continue;
    }
    c = c + 1;
  }
  return c;
}
