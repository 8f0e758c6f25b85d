// expect: proved
/* A user rule about the global g (user_rule_global.strategies: g is never
   negative) lets the call to need go through: the rule reads the global's
   cell. */
int g;
/*@ include strategies "user_rule_global.strategies" */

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
