// expect: proved
/* A block's x hides the parameter x: the proof files write the two cells at
   two addresses, &("x#2") for the block's and &("x") for the parameter's,
   and the call's bound holds (z <= 5). */
void need(int x, int k)
  /*@ Require x >= k
      Ensure emp */;

void f(int x, int z)
  /*@ Require z <= 5
      Ensure emp */
{
  { int x = 5; need(x, z); }
}
