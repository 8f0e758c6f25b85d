/* Cells of the target cancelling against cells of the source. */

void one_cell(int *p)
  /*@ Require *p == 7
      Ensure exists v, *p == v */;

void two_cells(int *p)
  /*@ Require store(p, int, 1) && store(p, int, 2)
      Ensure exists v, *p == v */;

void alias(int *x, int *q)
  /*@ Require x == q && *q == 1
      Ensure *x == 1 */;

void no_arith()
  /*@ Require emp
      Ensure exists v, v + 1 == 5 */;

void one_cell_other_value(int *p)
  /*@ Require *p == 7
      Ensure *p == 8 */;

void alias_missing(int *x, int *q)
  /*@ Require *q == 1
      Ensure *x == 1 */;

void target_equality(int a)
  /*@ Require emp
      Ensure exists v, v == a + 1 */;
