// expect: failed
/* False twin of user_rule_inst: the rule of user_rule_inst_twice.strategies
   solves v == 1 with 1 and then gives v the value 2, which would make use
   return 2; it is refused when it is loaded. */
/*@ include strategies "user_rule_inst_twice.strategies" */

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
