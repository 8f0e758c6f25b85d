// expect: failed
/* gcc refuses a __VA_OPT__ inside a __VA_OPT__. */
#define V(x, ...) x __VA_OPT__(+ __VA_OPT__(1))

int f(void)
  /*@ Require emp
      Ensure __return == 1 */
{
  return 1;
}
