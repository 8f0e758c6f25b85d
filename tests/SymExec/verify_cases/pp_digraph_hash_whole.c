// expect: failed
/* "%:" as a function-like macro's whole body. */
#define S(x) %:

int f(void)
  /*@ Require emp
      Ensure __return == 1 */
{
  return 1;
}
