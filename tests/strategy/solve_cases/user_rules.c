/* Goals for user rules that substitute and instantiate (rules.strategies,
   instantiate_twice.strategies). */

/*@ Extern Coq (G : Z -> Assertion) */

void substitute_unchecked(int x)
  /*@ Require emp
      Ensure x == 0 */;

void substitute_checked(int x, int y)
  /*@ Require G(x) && x == y
      Ensure G(y) */;

void instantiate_once(int x)
  /*@ Require emp
      Ensure exists v, v == 1 */;
