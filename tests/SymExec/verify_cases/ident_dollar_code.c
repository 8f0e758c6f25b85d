// expect: failed
/* A '$' in a name of C code stops the run. */
int f(void)
  /*@ Require emp
      Ensure __return == 1 */
{
  int have$x = 1;
  return have$x;
}
