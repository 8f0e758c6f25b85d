// expect: unproved
/* False twin of user_rule_subst: the rule of
   user_rule_subst_unchecked.strategies would turn the target x == 0 into
   0 == 0 although nothing says x is 0; it applies only where the source
   proves its equality, so the contract stays unproved. */
/*@ include strategies "user_rule_subst_unchecked.strategies" */

int same(int x)
  /*@ Require emp
      Ensure __return == 0 */
{
  return x;
}
