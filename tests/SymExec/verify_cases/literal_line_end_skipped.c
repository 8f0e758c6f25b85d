// expect: proved
/* A literal of a skipped group ends at its line end: the #else after it
   switches the group, and a later quote starts nothing. */
#if 0
He said "hi
#else
#define V 2
#endif
#if 0
and "bye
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
