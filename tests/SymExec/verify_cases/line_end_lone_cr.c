// expect: proved
/* A lone carriage return ends the comment: the addition is code. */
int f(int x)
  /*@ Require x == 1
      Ensure __return == 11 */
{
  // note  x = x + 10;
  return x;
}
