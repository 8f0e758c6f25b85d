// expect: failed
/* False twin of user_rule_inst: the rule of
   user_rule_inst_rebound.strategies introduces a name its pattern has
   already bound; it is refused when it is loaded. */
/*@ include strategies "user_rule_inst_rebound.strategies" */

int use(int x)
  /*@ With v
      Require v == 1
      Ensure __return == v */;

int call()
  /*@ Require emp
      Ensure __return == 2 */
{
  return use(1);
}
