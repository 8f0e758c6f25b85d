// expect: failed
/* The contract of a reading that swallows the line after the #define. */
int f(void)
  /*@ Require emp
      Ensure __return == 1 */
{
  int r = 1;
  int n = sizeof
#define NAME "f"
  "f: step two"; r = 2;
  return r + n - 12;
}
