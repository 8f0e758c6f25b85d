// expect: proved
/* A user rule decides the verdict: without user_rule_subst.strategies the
   built-in rules cannot cancel P(x) against P(y), and the function stays
   unproved. The rule is sound: it replaces x by y only where the source
   proves x == y. P is declared to Coq as a parameter, so that the written
   files compile. */
/*@ Extern Coq (P : Z -> Assertion) */
/*@ Definition Coq Parameter P : Z -> Assertion */
/*@ include strategies "user_rule_subst.strategies" */

void keep(int x, int y)
  /*@ Require P(x) && x == y
      Ensure P(y) */
{
}
