// expect: unproved
/* False twin of hidden_by_block_local_renamed: z = 1000 breaks need. */
void need(int x, int k)
  /*@ Require x >= k
      Ensure emp */;

void f(int x, int z)
  /*@ Require emp
      Ensure emp */
{
  { int y = 5; need(y, z); }
}
