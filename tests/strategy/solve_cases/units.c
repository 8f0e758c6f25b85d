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
