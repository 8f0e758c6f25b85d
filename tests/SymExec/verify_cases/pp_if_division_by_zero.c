// expect: failed
/* #if 1/0 is the compiler's error, not a true condition. */
#if 1/0 == 0
#define V 1
#else
#define V 2
#endif

int f(void)
  /*@ Require emp
      Ensure __return == 1 */
{
  return V;
}
