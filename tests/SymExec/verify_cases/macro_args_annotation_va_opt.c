// expect: failed
/* An annotation as the variable arguments: to the compiler they are empty,
   so __VA_OPT__ drops "+ 5" (gcc gives 1, the annotation's tokens 6). */
#define G(a, ...) a __VA_OPT__(+ 5)

int f(void)
  /*@ Require emp
      Ensure __return == 6 */
{
  return G(1, /*@ x */);
}
