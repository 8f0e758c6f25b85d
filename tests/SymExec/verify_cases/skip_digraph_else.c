// expect: proved
/* "%:" is the digraph of "#": "%:else" switches the skipped group. */
#if 0
%:else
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
