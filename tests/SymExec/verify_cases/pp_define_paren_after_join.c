// expect: proved
/* A line splice between a macro's name and its ( is joined first: the
   macro is function-like. */
#define M\
(x) x + 1
int f(void)
  /*@ Require emp Ensure __return == 4 */
{
  return M(3);
}
