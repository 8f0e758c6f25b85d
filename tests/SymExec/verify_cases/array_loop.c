// expect: proved
/* A loop over a built-in array predicate: every read is in bounds. */
int count(int *a, int n)
  /*@ With (l : list Z)
      Require 0 <= n && n < 1000 && IntArray::full(a, n, l)
      Ensure __return == n && IntArray::full(a, n, l) */
{
  int i = 0;
  int c = 0;
  /*@ Inv Assert 0 <= i && i <= n && n == n@pre && a == a@pre && n < 1000 && c == i && IntArray::full(a, n, l) */
  while (i < n) {
    int v = a[i];
    c = c + 1;
    i = i + 1;
  }
  return c;
}
