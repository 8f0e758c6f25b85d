/* Goals of the rule application and solver tests: the first case of each
   precondition is the source, of each postcondition the target. */

/*@ Extern Coq (P : Z -> Assertion) */
/*@ Extern Coq (R : Z -> Assertion) */
/*@ Extern Coq (Q : Z -> Prop) */

struct node {
  int v;
  struct node *next;
};

void pair(int *p, int *q, int *r, int a, int b, int c)
  /*@ Require *p == a && *q == b && *r == c
      Ensure *q == b */;

void pair_other(int *p, int *q, int a, int b)
  /*@ Require *p == a && *q == b
      Ensure *q == a */;

void one_cell(int *p, int a)
  /*@ Require *p == a
      Ensure exists u, *p == u */;

void sum_cell(int *p, int a)
  /*@ Require *p == a
      Ensure *p == a + 1 */;

void twins(int a)
  /*@ Require a == 1 && a == 1 && P(a) * P(a)
      Ensure emp */;

void pred(int a)
  /*@ Require P(a) && Q(a)
      Ensure exists u v, P(u) && Q(v) */;

void shared_position(int a)
  /*@ Require P(a) * R(a)
      Ensure P(a) */;

void chain(int a)
  /*@ Require emp
      Ensure exists u w, u == w + 1 && w == a */;

void lit_cell(int *p)
  /*@ Require *p == 7
      Ensure emp */;

void sum_pred(int a)
  /*@ Require emp
      Ensure R(a + 1) */;

union num {
  int i;
  float f;
};

/* Cells for the shipped rules that add a fact once (an absense check). */

void same_address(int *p, int *q)
  /*@ Require *p == 1 && *q == 2
      Ensure *p == 1 */;

void dup_cell(int *p)
  /*@ Require data_at(p, int, 1) * data_at(p, int, 2)
      Ensure emp */;

void dup_cell_undef(int *p)
  /*@ Require data_at(p, int, 1) * undef_data_at(p)
      Ensure emp */;

void dup_undef(int *p)
  /*@ Require undef_data_at(p) * undef_data_at(p)
      Ensure emp */;

void int_cell(int *p)
  /*@ Require *p == 1
      Ensure emp */;

void uint_cell(unsigned int *p)
  /*@ Require *p == 1
      Ensure emp */;

void int64_cell(long long *p)
  /*@ Require *p == 1
      Ensure emp */;

void uint64_cell(unsigned long long *p)
  /*@ Require *p == 1
      Ensure emp */;

void bool_cell(_Bool *p)
  /*@ Require *p == 1
      Ensure emp */;

void other_address(int *p, int *q)
  /*@ Require *p == 1
      Ensure *q == 1 */;

void same_address_wrong_value(int *p, int *q)
  /*@ Require *p == 1 && *q == 2
      Ensure *p == 2 */;
