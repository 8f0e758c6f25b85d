// expect: failed
/* An open quote in C code is an error where its line ends. */
int f(void)
  /*@ Require emp
      Ensure __return == 1 */
{
  int r = 1;
  r = r + "x;
  return r; // "
}
