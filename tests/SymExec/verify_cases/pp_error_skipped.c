// expect: proved
/* #error in a skipped group says nothing, an open quote on it neither. */
#if 0
#error don't build this
#else
#define V 2
#endif

int f(void)
  /*@ Require emp
      Ensure __return == 2 */
{
  return V;
}
