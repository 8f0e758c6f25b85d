// expect: failed
/* False twin of user_rule_inst: the rule of user_rule_inst_witness.strategies
   solves the precondition v == 1 of use with v = 1 + 1; the check of the
   solved call finds 1 + 1 == 1 and the run stops. */
/*@ include strategies "user_rule_inst_witness.strategies" */

int use(int x)
  /*@ With v
      Require v == 1
      Ensure __return == v */;

int call()
  /*@ Require emp
      Ensure __return == 1 */
{
  return use(1);
}
