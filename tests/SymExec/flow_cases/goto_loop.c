/* A goto from a loop body to a label after the loop; the body makes a
   compound literal, whose storage the goto releases. */
struct pair { int a; int b; };

int find(int n)
  /*@ With m
      Require n == m && 0 <= m && m < 100
      Ensure 0 <= __return && __return <= m */
{
  int i = 0;
  /*@ Inv Assert 0 <= i && i <= m && n == m && m < 100 */
  while (i < n) {
    struct pair q = (struct pair){i, n};
    if (q.a == 5) {
      goto found;
    }
    i = i + 1;
  }
found:
  return i;
}

int find_wrong(int n)
  /*@ With m
      Require n == m && 0 <= m && m < 100
      Ensure 0 <= __return && __return < m */
{
  int i = 0;
  /*@ Inv Assert 0 <= i && i <= m && n == m && m < 100 */
  while (i < n) {
    struct pair q = (struct pair){i, n};
    if (q.a == 5) {
      goto found;
    }
    i = i + 1;
  }
found:
  return i;
}
