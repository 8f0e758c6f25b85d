// expect: failed
/* A '?' without its ':' in #if is an error. */
#if 1 ? 0 1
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
