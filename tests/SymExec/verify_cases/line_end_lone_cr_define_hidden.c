// expect: failed
/* False twin of line_end_lone_cr_define. */
// note#define V 4
#ifndef V
#define V 1
#endif
int f(void)
  /*@ Require emp
      Ensure __return == 1 */
{
  return V;
}
