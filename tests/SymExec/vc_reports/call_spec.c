// expect: proved
/* Calls of a specified function whose precondition holds at each call. */
int inc(int x)
  /*@ Require 0 <= x && x < 100
      Ensure __return == x + 1 */
{
  return x + 1;
/* !!!
VC: inc_return_wit_1_default
Antecedent binders (in context for this VC):
  x_381
Separation-logic state (antecedent P):
SEP[]
NestedSolver first solve exist_mapping:
(empty)
!!! */
}

int inc2(int x)
  /*@ Require 0 <= x && x < 50
      Ensure __return == x + 2 */
{
  int y = inc(x);
/* !!!
VC: inc2_partial_solve_wit_1_default
Separation-logic state (antecedent P):
SEP[]
NestedSolverPartial first solve exist_mapping:
(empty)
!!! */
/* !!!
VC: inc2_funccall_wit_2_default   (call to inc)
Callee With-variable instantiation:
(empty)
Postcondition existentials introduced:
  retval
Residual side-condition (partial solve) exist_mapping:
(empty)
!!! */
  return inc(y);
/* !!!
VC: inc2_return_wit_1_default
Antecedent binders (in context for this VC):
  x_390
  retval_393
  retval_394
Separation-logic state (antecedent P):
SEP[]
NestedSolver first solve exist_mapping:
(empty)
!!! */
/* !!!
VC: inc2_funccall_wit_1_default   (call to inc)
Callee With-variable instantiation:
(empty)
Postcondition existentials introduced:
  retval
Residual side-condition (partial solve) exist_mapping:
(empty)
!!! */
}
