// expect: failed
/* #error in an active group stops the unit with its text. */
#error this configuration is not supported

int f(void)
  /*@ Require emp
      Ensure __return == 1 */
{
  return 1;
}
