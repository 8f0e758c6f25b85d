// expect: proved
/* hidden_global with distinct names. */
int x;

void need(int v, int k)
  /*@ Require v >= k
      Ensure emp */;

void f(int z)
  /*@ With g
      Require z <= 5 && data_at(&x, int, g)
      Ensure data_at(&x, int, g) */
{
  int y = 5;
  need(y, z);
}
