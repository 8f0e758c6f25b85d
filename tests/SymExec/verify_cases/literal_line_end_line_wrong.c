// expect: failed
/* The contract of a reading that drops the line after the #line. */
int f(void)
  /*@ Require emp
      Ensure __return == 1 */
{
  int r = 1;
  int n = sizeof
#line 7 "x.c"
  "a"; r = 2;
  return r + n - 2;
}
