// expect: failed
/* False twin of user_rule_subst: user_rule_subst_fresh.strategies
   substitutes a fresh variable, which the matched atoms cannot equal; the
   rule is refused when it is loaded. */
/*@ Extern Coq (P : Z -> Assertion) */
/*@ include strategies "user_rule_subst_fresh.strategies" */

void keep(int x, int y)
  /*@ Require P(x)
      Ensure P(y) */
{
}
