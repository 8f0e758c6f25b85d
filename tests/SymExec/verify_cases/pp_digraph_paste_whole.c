// expect: failed
/* "%:%:" is "##": a body that is only the operator is refused. */
#define S %:%:

int f(void)
  /*@ Require emp
      Ensure __return == 1 */
{
  return 1;
}
