// expect: failed
/* "0x" without digits is no number. */
int f(void)
  /*@ Require emp
      Ensure __return == 0 */
{
  return 0x;
}
