// expect: failed
/* "%:%:" at a body's end is refused as "##" is. */
#define S(x) x %:%:

int f(void)
  /*@ Require emp
      Ensure __return == 1 */
{
  return 1;
}
