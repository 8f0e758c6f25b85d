// expect: failed
/* False twin of splice_skipped_group: the #else is comment. */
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
      Ensure __return == 2 */
{
  return V;
}
