// expect: proved
/* The star before the backslash and the slash after it end the comment. */
int f(int x)
  /*@ Require x == 1
      Ensure __return == 1 */
{
  /* note *\
/ return x;
  /* */ return 2;
}
