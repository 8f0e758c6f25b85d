// expect: proved
/* CR LF line ends: a backslash before the CR LF joins the lines. */
int f(int x)
  /*@ Require x == 1
      Ensure __return == 1 */
{
  // note \
  return 2;
  return x;
}
