// expect: unproved
/* False twin of hidden_global_renamed: z = 1000 breaks need. */
int x;

void need(int v, int k)
  /*@ Require v >= k
      Ensure emp */;

void f(int z)
  /*@ With g
      Require data_at(&x, int, g)
      Ensure data_at(&x, int, g) */
{
  int y = 5;
  need(y, z);
}
