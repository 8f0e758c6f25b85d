// expect: failed
/* The contract of the group that "%:else" ends: not what runs. */
#if 0
%:else
#define V 2
#endif
#ifndef V
#define V 1
#endif

int f(void)
  /*@ Require emp
      Ensure __return == 1 */
{
  return V;
}
