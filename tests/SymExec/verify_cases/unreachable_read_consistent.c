// expect: unproved
/* False twin of unreachable_read: with consistent facts the read happens
   and its value is the first element, not 7. */
int read_nothing(int n, int *a)
  /*@ With l
      Require n == 1 && 0 < n && IntArray::full(a, n, l)
      Ensure __return == 7 */
{
  return a[0];
}
