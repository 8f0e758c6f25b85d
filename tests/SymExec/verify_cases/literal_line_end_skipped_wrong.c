// expect: failed
/* The contract that holds when the quote runs on to the next one. */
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
      Ensure __return == 1 */
{
  return V;
}
