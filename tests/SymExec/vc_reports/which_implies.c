// expect: proved
/* A which-implies step that follows from the state. */
int keep(int x)
  /*@ Require 0 <= x && x < 10
      Ensure 0 <= __return && __return < 20 */
{
  /*@ 0 <= x && x < 10 which implies 0 <= x && x < 20 */
/* !!!
VC: keep_partial_solve_wit_1_default
Separation-logic state (antecedent P):
SEP[]
NestedSolverPartial first solve exist_mapping:
(empty)
!!! */
  return x;
/* !!!
VC: keep_return_wit_1_default
Antecedent binders (in context for this VC):
  x_381
Separation-logic state (antecedent P):
SEP[]
NestedSolver first solve exist_mapping:
(empty)
!!! */
}
