// expect: proved
/* The rule file of hyphen.c renamed to an identifier: its soundness files and
   the program's files that import them compile. */
int g;
/*@ include strategies "my_rules.strategies" */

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
