// expect: proved
/* The backslash ends the line: the comment takes the next line, and x is
   returned. */
int f(int x)
  /*@ Require x == 1
      Ensure __return == 1 */
{
  // note \
  return 2;
  return x;
}
