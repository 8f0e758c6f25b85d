// expect: proved
/* The line annotation goes on after the backslash. */
int f(int x)
  /*@ Require x == 1
      Ensure __return == 1 */
{
  //@ Assert x == \
  1
  return x;
}
