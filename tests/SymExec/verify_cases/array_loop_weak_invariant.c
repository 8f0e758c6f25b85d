// expect: unproved
/* False twin of array_loop: the invariant drops i <= n, so the exit does
   not give c == n. */
int count(int *a, int n)
  /*@ With (l : list Z)
      Require 0 <= n && n < 1000 && IntArray::full(a, n, l)
      Ensure __return == n && IntArray::full(a, n, l) */
{
  int i = 0;
  int c = 0;
  /*@ Inv Assert 0 <= i && n == n@pre && a == a@pre && n < 1000 && c == i && c < 1000 && IntArray::full(a, n, l) */
  while (i < n) {
    int v = a[i];
    c = c + 1;
    i = i + 1;
  }
  return c;
}
