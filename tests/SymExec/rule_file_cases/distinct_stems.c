// expect: proved
/* The files of same_stem.c with the second renamed: each file has its trio,
   the deciding rule's statement among them. */
int g;
/*@ include strategies "a/r.strategies" */
/*@ include strategies "b/r2.strategies" */

void need(int x)
  /*@ Require x >= 0
      Ensure emp */;

void pass()
  /*@ With v
      Require data_at(&g, int, v)
      Ensure data_at(&g, int, v) */
{
  need(g);
}
