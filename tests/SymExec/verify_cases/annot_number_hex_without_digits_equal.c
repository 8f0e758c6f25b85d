// expect: failed
/* "0x" is no zero. */
int f(int x)
  /*@ Require x == 0x
      Ensure __return == 0 */
{
  return x;
}
