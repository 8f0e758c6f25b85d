// expect: failed
/* The contract of the branch a '#else' after text would open. */
#if 0
junk #else
#define V 2
#endif
#ifndef V
#define V 1
#endif

int f(void)
  /*@ Require emp
      Ensure __return == 2 */
{
  return V;
}
