// expect: proved
/* The write of an unreachable state needs no memory permission. */
int write_nothing(int n, int *a)
  /*@ With l
      Require n == 0 && 0 < n && IntArray::full(a, n, l)
      Ensure __return == 7 */
{
  a[0] = 3;
  return 3;
}
