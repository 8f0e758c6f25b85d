// expect: proved
/* A local x hides the global x whose cell the function owns: the proof
   files write the global at &("x"), the name its specification gives it,
   and the local at &("x#2"). */
int x;

void need(int v, int k)
  /*@ Require v >= k
      Ensure emp */;

void f(int z)
  /*@ With g
      Require z <= 5 && data_at(&x, int, g)
      Ensure data_at(&x, int, g) */
{
  int x = 5;
  need(x, z);
}
