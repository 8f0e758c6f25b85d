// expect: failed
/* An empty character constant is an error in #if too. */
#if L''
#define V 2
#else
#define V 1
#endif

int f(void)
  /*@ Require emp
      Ensure __return == 1 */
{
  return V;
}
