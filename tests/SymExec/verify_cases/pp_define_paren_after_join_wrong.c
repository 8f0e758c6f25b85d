// expect: failed
/* False twin of pp_define_paren_after_join. */
#define M\
(x) x + 1
int f(void)
  /*@ Require emp Ensure __return == 3 */
{
  return M(3);
}
