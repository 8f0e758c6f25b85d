/* Rule files and their names. Each NAME.c loads rule files and then this
   program, whose call needs g not to be negative, which only a user rule
   about g says. Every case is proved on trusted rules; its first line says
   how a run with --strategy-soundness-dir ends: "failed" (stopped before
   anything is written) or "proved" (the program's files and one trio per
   rule file, which compile together). */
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
