// expect: failed
/* Two rule files with one stem, the second holding the rule that decides the
   verdict: with --strategy-soundness-dir the run stops before anything is
   written, naming both files. */
int g;
/*@ include strategies "a/r.strategies" */
/*@ include strategies "b/r.strategies" */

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
