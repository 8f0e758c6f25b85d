// expect: unproved
/* False twin of hidden_global: z = 1000 breaks need. Written at one address,
   the local's cell and the global's would refute the manual obligation's
   left side. */
int x;

void need(int v, int k)
  /*@ Require v >= k
      Ensure emp */;

void f(int z)
  /*@ With g
      Require data_at(&x, int, g)
      Ensure data_at(&x, int, g) */
{
  int x = 5;
  need(x, z);
}
