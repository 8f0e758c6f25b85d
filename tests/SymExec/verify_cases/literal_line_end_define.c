// expect: proved
/* A string at the end of a directive does not join one that starts the
   next line: that line stays code. */
int f(void)
  /*@ Require emp
      Ensure __return == 2 */
{
  int r = 1;
  int n = sizeof
#define NAME "f"
  "f: step two"; r = 2;
  return r + n - 12;
}
