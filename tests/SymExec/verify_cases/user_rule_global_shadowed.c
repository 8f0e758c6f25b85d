// expect: unproved
/* False twin of user_rule_global: here g is a local that shadows the
   global, and the rule about the global must not be read as speaking of the
   local's cell: y may be negative, and need's precondition stays open. */
int g;
/*@ include strategies "user_rule_global.strategies" */

void need(int x)
  /*@ Require x >= 0
      Ensure emp */;

void pass(int y)
  /*@ Require emp
      Ensure emp */
{
  int g = y;
  need(g);
}
