// expect: failed
/* False twin of pp_va_opt_unnamed_call: the value of K's body. */
#define K() 7
#define O(a, ...) o

int f(void)
  /*@ Require emp
      Ensure __return == 7 */
{
  int o = 1;
  return O(K(0));
}
