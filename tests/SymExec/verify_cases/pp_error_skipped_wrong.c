// expect: failed
/* The off-by-one twin of the skipped #error. */
#if 0
#error don't build this
#else
#define V 2
#endif

int f(void)
  /*@ Require emp
      Ensure __return == 3 */
{
  return V;
}
