// expect: failed
/* A comparison has no value as a term of an assertion: the run stops and
   says how to write the cases. */
int above(int x)
  /*@ Require 0 <= x && x < 100
      Ensure __return == (x - 1 > 5) */
{
  return x - 1 > 5;
}
