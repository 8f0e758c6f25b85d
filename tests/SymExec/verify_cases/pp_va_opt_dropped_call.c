// expect: failed
/* gcc expands every argument a body names, even one inside a __VA_OPT__ it
   leaves out: K(0) passes an argument to a macro that takes none. */
#define K() 7
#define O(a, ...) __VA_OPT__(a) o

int f(void)
  /*@ Require emp
      Ensure __return == 1 */
{
  int o = 1;
  return O(K(0));
}
