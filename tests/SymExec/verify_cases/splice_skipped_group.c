// expect: proved
/* In the skipped group the comment takes the #else line, so V is defined
   only by the #ifndef below. */
#if 0
// note \
#else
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
