/* Every assertion form the grammar builds, in a Require or an Ensure. */
struct node { int value; struct node *next; };

int literals(int x)
  /*@ Require x == 7 && 1.5 == 2.5e1 && 1.5f == 0.25L && "text" == "text"
      Ensure __return == 0 && __time_cost == 1 */;

int operators(int a, int b)
  /*@ Require a * b / 2 % 3 + 1 - 4 << 1 >> 2 < 5 && a > b && a <= b && a >= b &&
              a != b && (a & b) == (a ^ b) && (a | b) == 0 || !(a == b) && ~a == -b && +a == a
      Ensure (a == b => b == a) && (a == b <=> b == a) */;

int quantifiers(int n)
  /*@ Require forall i, i < n => exists j k, j + k == i
      Ensure exists [m : Z], m == n && forall (p q : Z), p == q &&
             exists [u], u == u && forall (f : {A} -> A -> A), emp */;

int memory(struct node *p, int *q)
  /*@ Require data_at(q, 3) * store(&(p->value), int, 1) * data_at(q, I32, 2) *
              undef_data_at(q) * has_permission(q, int) * undef_data_at(q, I32) *
              Arr(q, 4, l) * Arr(q, int, 4, l) * p->next == 0 && p -> value == 1 &&
              *q == 1 && *{int} q == 1 && q[2] == 1 && (*p).value == 1 &&
              p->{struct node.value} == 1 && (*p).{struct node.next} == 0 &&
              p->{node.value} == 1 && (*p).{node.next} == 0
      Ensure field_addr(p, value) == field_addr(p, struct node, value) &&
             field_addr(p, node, value) == pointer_offset(q, 1, int) && emp */;

int typing(int x)
  /*@ With {A B :: *} {C} (l : list A) m (r : Z)
      Require (x : Z) == x && length{A}(l) == sizeof(int) && (unsigned int) x == x &&
              x@pre == #x && ##x == x && f{A, list B}(l, m, r) == g()
      Ensure __return == x */;

int satisfies(int (*cb)(int))
  /*@ Require cb |= int (int) Require emp Ensure emp
      Ensure emp */;

int named(int x)
  /*@ base
      Require 0 <= x
      Ensure 0 <= __return */
  /*@ stronger <= base
      Declare (buf : (int) [x]) Require 0 <= x && x < 10
      Ensure __return == x */;

int name_only(int x) /*@ base */;
