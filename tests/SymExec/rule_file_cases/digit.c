// expect: failed
/* A rule file whose stem begins with a digit: with
   --strategy-soundness-dir the run stops before anything is written. */
int g;
/*@ include strategies "2rules.strategies" */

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
