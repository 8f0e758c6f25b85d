// expect: failed
/* gcc refuses `defined` as a macro name. */
#define defined 2

int f(void)
  /*@ Require emp
      Ensure __return == 1 */
{
  return 1;
}
