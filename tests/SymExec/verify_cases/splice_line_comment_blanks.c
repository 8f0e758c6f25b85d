// expect: proved
/* Blanks between the backslash and the line end still join the lines. */
int f(int x)
  /*@ Require x == 1
      Ensure __return == 1 */
{
  // note \ 	 
  return 2;
  return x;
}
