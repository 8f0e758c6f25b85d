// expect: unproved
/* False twin of hidden_by_block_local: z = 1000 breaks need. The manual
   obligation holds the block's x and the parameter x; written at one
   address, its left side would be refuted by separation alone and the
   obligation proved. */
void need(int x, int k)
  /*@ Require x >= k
      Ensure emp */;

void f(int x, int z)
  /*@ Require emp
      Ensure emp */
{
  { int x = 5; need(x, z); }
}
