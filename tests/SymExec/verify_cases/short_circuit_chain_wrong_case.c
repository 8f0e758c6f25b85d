// expect: failed
/* False twin of short_circuit_chain: x == 2 is excluded by the chain, yet the
   postcondition claims it. */
int chain(int x)
  /*@ Require 0 <= x && x < 10
      Ensure (x == 2 && __return == 1) || (x != 2 && __return == 0) */
{
  int r = 0;
  if (x != 0 && (x == 1 || x == 2 || x == 7) && x != 2 && x < 5 && x != 7)
    r = 1;
  return r;
}
