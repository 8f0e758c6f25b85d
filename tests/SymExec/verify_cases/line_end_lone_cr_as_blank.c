// expect: failed
/* False twin of line_end_lone_cr. */
int f(int x)
  /*@ Require x == 1
      Ensure __return == 1 */
{
  // note  x = x + 10;
  return x;
}
