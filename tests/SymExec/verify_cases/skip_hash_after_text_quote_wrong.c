// expect: failed
/* "don't #else": the quote and the '#' after text open no branch. */
#if 0
don't #else
#define W 2
#endif
#ifndef W
#define W 1
#endif

int g(void)
  /*@ Require emp
      Ensure __return == 2 */
{
  return W;
}
