// expect: proved
/* hidden_by_block_local with distinct names: the proof files are the same
   but for the block local's address. */
void need(int x, int k)
  /*@ Require x >= k
      Ensure emp */;

void f(int x, int z)
  /*@ Require z <= 5
      Ensure emp */
{
  { int y = 5; need(y, z); }
}
