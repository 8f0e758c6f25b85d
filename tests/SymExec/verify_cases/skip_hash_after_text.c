// expect: proved
/* A '#' after other text on its line begins no directive: the groups
   stay skipped up to their #endif. */
#if 0
junk #else
#define V 2
#endif
#ifndef V
#define V 1
#endif

#if 0
don't #else
#define W 2
#endif
#ifndef W
#define W 1
#endif

int f(void)
  /*@ Require emp
      Ensure __return == 1 */
{
  return V;
}

int g(void)
  /*@ Require emp
      Ensure __return == 1 */
{
  return W;
}
