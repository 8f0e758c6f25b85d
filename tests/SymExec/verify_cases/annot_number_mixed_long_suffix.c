// expect: failed
/* "lL" is no integer suffix. */
int f(int x)
  /*@ Require x == 1lL
      Ensure __return == 1 */
{
  return x;
}
