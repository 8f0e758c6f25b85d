// The corpus's rule user_rule_inst on a return path: the target's k == 1 is
// solved with 1 for k.
/*@ include strategies "../../../SymExec/verify_cases/user_rule_inst.strategies" */

int one()
  /*@ Require emp
      Ensure exists k, k == 1 && __return == k */
{
  return 1;
}
