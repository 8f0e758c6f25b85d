// expect: proved
/* A user rule file named as the shipped text common: its rule (g is never
   negative) decides the verdict, and the report names it by its path beside
   the shipped texts. Its soundness files are its own (common_strategy_*.v). */
int g;
/*@ include strategies "common.strategies" */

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
