/* Goals for `tool_strategy solve`: the first case of each precondition is the
   source, of each postcondition the target. */

/*@ Extern Coq (G : Z -> Assertion) */
/*@ Extern Coq (H : Z -> Assertion) */
/*@ Extern Coq (K : Z -> Assertion) */

void cancel_one(int *p)
  /*@ Require *p == 7
      Ensure exists v, *p == v */;

void cancel_keep_order(int *p, int *q, int *r)
  /*@ Require *p == 1 && *q == 2 && *r == 3
      Ensure *q == 2 */;

void cancel_wrong_value(int *p)
  /*@ Require *p == 7
      Ensure *p == 8 */;

void cancel_missing_cell(int *p, int *q)
  /*@ Require *p == 7
      Ensure *q == 7 */;

void cancel_two_targets(int *p, int *q)
  /*@ Require *p == 1 && *q == 2
      Ensure exists u v, *q == u && *p == v */;

void last_resort(int *p)
  /*@ Require G(1) * (*p == 7)
      Ensure *p == 7 */;

void grow(int x)
  /*@ Require G(x)
      Ensure emp */;

void bounds(int *p)
  /*@ Require *p == 7
      Ensure emp */;

void exist_left(int *p)
  /*@ Require K(1)
      Ensure emp */;

void cancel_two_targets_one_cell(int *p, int *q)
  /*@ Require *p == 1
      Ensure exists u v, *q == u && *p == v */;

void same_address(int *p, int *q)
  /*@ Require *p == 1 && *q == 2
      Ensure *p == 1 */;

void same_address_wrong_value(int *p, int *q)
  /*@ Require *p == 1 && *q == 2
      Ensure *p == 2 */;

void cell_source_lacks(int *p, int *q, int *r)
  /*@ Require *p == 1 && *q == 2
      Ensure *r == 1 */;
