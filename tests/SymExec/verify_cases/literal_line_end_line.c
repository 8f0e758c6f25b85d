// expect: proved
/* The file name of #line does not join a string that starts the next
   line: that line stays code. */
int f(void)
  /*@ Require emp
      Ensure __return == 2 */
{
  int r = 1;
  int n = sizeof
#line 7 "x.c"
  "a"; r = 2;
  return r + n - 2;
}
