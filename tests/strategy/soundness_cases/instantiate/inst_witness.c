// Its unsound twin user_rule_inst_witness: k == 1 is solved with 1 + 1 for
// k, and the return value 1 is then not shown to be k.
/*@ include strategies "../../../SymExec/verify_cases/user_rule_inst_witness.strategies" */

int one()
  /*@ Require emp
      Ensure exists k, k == 1 && __return == k */
{
  return 1;
}
