// expect: proved
/* A chain of && whose operands are comparisons and an || chain: only x == 1
   makes it true, each operand evaluated only when the ones before it hold. */
int chain(int x)
  /*@ Require 0 <= x && x < 10
      Ensure (x == 1 && __return == 1) || (x != 1 && __return == 0) */
{
  int r = 0;
  if (x != 0 && (x == 1 || x == 2 || x == 7) && x != 2 && x < 5 && x != 7)
    r = 1;
  return r;
}
