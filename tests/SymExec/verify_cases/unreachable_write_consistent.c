// expect: failed
/* False twin of unreachable_write: the write happens and 3 is returned. */
int write_nothing(int n, int *a)
  /*@ With l
      Require n == 1 && 0 < n && IntArray::full(a, n, l)
      Ensure __return == 7 */
{
  a[0] = 3;
  return 3;
}
