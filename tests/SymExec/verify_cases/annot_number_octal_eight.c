// expect: failed
/* "08" is no number in C: 8 is no octal digit. */
int f(int x)
  /*@ Require x == 08
      Ensure __return == 8 */
{
  return x;
}
