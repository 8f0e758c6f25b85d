// expect: proved
/* A call whose With variable v a user rule instantiates: the precondition
   v == 1 of use is solved with v = 1, which then gives the result. */
/*@ include strategies "user_rule_inst.strategies" */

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
