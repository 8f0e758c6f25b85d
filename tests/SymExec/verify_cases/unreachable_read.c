// expect: proved
/* A state whose facts contradict each other is unreachable: the read that
   finds no cell there proves nothing is needed, and the Ensure holds
   vacuously. */
int read_nothing(int n, int *a)
  /*@ With l
      Require n == 0 && 0 < n && IntArray::full(a, n, l)
      Ensure __return == 7 */
{
  return a[0];
}
