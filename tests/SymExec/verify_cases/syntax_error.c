// expect: failed
/* A file that does not parse stops the run. */
int broken(int x)
  /*@ Require 0 <= x
      Ensure __return == x */
{
  return x +;
}
