// expect: failed
/* "%:" is "#": at a function-like body's end it is followed by no
   parameter. */
#define S(x) x %:

int f(void)
  /*@ Require emp
      Ensure __return == 1 */
{
  return 1;
}
