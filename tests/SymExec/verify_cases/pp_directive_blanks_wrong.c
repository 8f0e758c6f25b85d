// expect: failed
/* False twin of pp_directive_blanks. */
# /* note */ define V 4
#define W 1
#define X 2
# /* c */
#if 0
int f(void) { return 0; }
#/**/else
int f(void)
  /*@ Require emp Ensure __return == 6 */
{
  return V + W + X;
}
#endif
