/* A predicate and function-pointer specifications cancelling. */

/*@ Extern Coq (P : Z -> Assertion) */
/*@ Extern Coq (Safe : Z -> FpSpec) */

void pred_and_spec(int x, int (*f)(int))
  /*@ Require P(x) * (f |= int (int a) Require a > 0 Ensure emp)
      Ensure exists y, P(y) * (f |= int (int a) Require a > 0 Ensure emp) */;

void pred_spec(int x)
  /*@ Require Safe(x)
      Ensure exists y, Safe(y) */;

void spec_exist(int (*f)(int))
  /*@ Require f |= int (int a) Require a > 0 Ensure emp
      Ensure exists g, g |= int (int a) Require a > 0 Ensure emp */;

void spec_other(int (*f)(int))
  /*@ Require f |= int (int a) Require a > 0 Ensure emp
      Ensure exists g, g |= int (int a) Require a > 1 Ensure emp */;

void pred_other(int x)
  /*@ Require P(x)
      Ensure exists y, P(y + 1) */;
