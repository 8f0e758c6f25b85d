// expect: proved
/* A loop over a built-in array predicate: every read is in bounds. */
int count(int *a, int n)
  /*@ With (l : list Z)
      Require 0 <= n && n < 1000 && IntArray::full(a, n, l)
      Ensure __return == n && IntArray::full(a, n, l) */
{
  int i = 0;
/* !!!
VC: count_partial_solve_wit_4_default
Separation-logic state (antecedent P):
SEP[
  IntArray.full (a, n, l) ]
NestedSolverPartial first solve exist_mapping:
(empty)
!!! */
  int c = 0;
/* !!!
VC: count_partial_solve_wit_3_default
Separation-logic state (antecedent P):
SEP[
  IntArray.full (a, n, l) ]
NestedSolverPartial first solve exist_mapping:
(empty)
!!! */
  /*@ Inv Assert 0 <= i && i <= n && n == n@pre && a == a@pre && n < 1000 && c == i && IntArray::full(a, n, l) */
/* !!!
VC: count_entail_wit_1_default
Antecedent binders (in context for this VC):
  l_385
  a_386
  n_387
  i_398
  c_399
Separation-logic state (antecedent P):
SEP[
  IntArray.full (a, n, l) ]
EliminateLocal substitutions:
c_397 -> (c_399 + 1)
i_394 -> (i_398 + 1)
NestedSolver first solve exist_mapping:
(empty)
!!! */
/* !!!
VC: count_entail_wit_2_default
Antecedent binders (in context for this VC):
  l_385
  a_386
  n_387
  i_p_389
  c_p_391
Separation-logic state (antecedent P):
SEP[
  IntArray.full (a, n, l) ]
EliminateLocal substitutions:
i_394 -> 0
c_397 -> 0
NestedSolver first solve exist_mapping:
(empty)
!!! */
  while (i < n) {
    int v = a[i];
/* !!!
VC: count_partial_solve_wit_1_default
Separation-logic state (antecedent P):
SEP[
  IntArray.full (a, n, l) ]
NestedSolverPartial first solve exist_mapping:
(empty)
!!! */
/* !!!
VC: count_partial_solve_wit_2_default
Separation-logic state (antecedent P):
SEP[
  IntArray.full (a, n, l) ]
NestedSolverPartial first solve exist_mapping:
(empty)
!!! */
    c = c + 1;
    i = i + 1;
  }
  return c;
/* !!!
VC: count_return_wit_1_default
Antecedent binders (in context for this VC):
  l_385
  a_386
  n_387
  i_398
  c_399
Separation-logic state (antecedent P):
SEP[
  IntArray.full (a, n, l) ]
NestedSolver first solve exist_mapping:
(empty)
!!! */
}
