/* Goals decided by the shipped rules alone, read as the pipeline reads them:
   the fixed texts load at the first specification and the array texts of
   the element types the specifications use. Each goal expected to be proved
   stands next to its false twin. */

/* A cell cancelled against an existential one: common 6, 3, 1, 7. */
void cell_exists(int *p)
  /*@ Require data_at(p, int, 7)
      Ensure exists v, data_at(p, int, v) */;

/* Twin: the target wants another value. */
void cell_other_value(int *p)
  /*@ Require data_at(p, int, 7)
      Ensure data_at(p, int, 8) */;

/* A defined cell for a required undefined one: common 9. */
void defined_for_undefined(int *p)
  /*@ Require data_at(p, int, 7)
      Ensure undef_data_at(p, int) */;

/* Twin: an undefined cell has no value to give. */
void undefined_for_defined(int *p)
  /*@ Require undef_data_at(p, int)
      Ensure data_at(p, int, 7) */;

/* Twin: a cell at another address (the level-199 rule 14 makes the target
   cell defined, and nothing takes it). */
void undefined_elsewhere(int *p, int *q)
  /*@ Require data_at(q, int, 7)
      Ensure undef_data_at(p, int) */;

/* An undefined cell out of a whole array: common 14 at the last level, then
   IntArray 1, common 3, IntArray 5. */
void array_undefined_cell(int *a, int n, int i)
  /*@ With (l : list Z)
      Require 0 <= i && i < n && IntArray::full(a, n, l)
      Ensure IntArray::missing_i(a, i, 0, n, l) * undef_data_at(a + i, int) */;

/* Twin: the index may be one past the end. */
void array_undefined_cell_past_end(int *a, int n, int i)
  /*@ With (l : list Z)
      Require 0 <= i && i <= n && IntArray::full(a, n, l)
      Ensure IntArray::missing_i(a, i, 0, n, l) * undef_data_at(a + i, int) */;

/* Two cells at one address: common 15 asks for dup_data_at_error. */
void duplicate_cells(int *p)
  /*@ Require data_at(p, int, 1) * data_at(p, int, 2)
      Ensure data_at(p, int, 1) */;

/* Twin: two addresses, no error; both cells cancel. */
void distinct_cells(int *p, int *q)
  /*@ Require data_at(p, int, 1) * data_at(q, int, 2)
      Ensure data_at(q, int, 2) * data_at(p, int, 1) */;

/* Range facts of typed cells, each added once (scope local). */
void range_facts(int *p, unsigned int *u, int x, unsigned int y)
  /*@ Require data_at(p, int, x) * data_at(u, unsigned int, y)
      Ensure data_at(p, int, x) * data_at(u, unsigned int, y) */;

/* A positive width: common 23. */
void nbits_positive(int x)
  /*@ Require emp
      Ensure unsigned_last_nbits(x, 8) >= 0 */;

/* Twin: width 0. */
void nbits_zero(int x)
  /*@ Require emp
      Ensure unsigned_last_nbits(x, 0) >= 0 */;

/* An IntArray cell taken out: IntArray 1, common 3, IntArray 5. */
void array_take(int *a, int n, int i)
  /*@ With (l : list Z)
      Require 0 <= i && i < n && IntArray::full(a, n, l)
      Ensure exists v, IntArray::missing_i(a, i, 0, n, l) * data_at(a + i, int, v) */;

/* Twin: the index may be one past the end. */
void array_take_past_end(int *a, int n, int i)
  /*@ With (l : list Z)
      Require 0 <= i && i <= n && IntArray::full(a, n, l)
      Ensure exists v, IntArray::missing_i(a, i, 0, n, l) * data_at(a + i, int, v) */;

/* The cell returned with its value (scope post): IntArray 2, then 4. */
void array_return(int *a, int n, int i)
  /*@ With (l : list Z)
      Require 0 <= i && i < n && IntArray::missing_i(a, i, 0, n, l) * data_at(a + i, int, l[i])
      Ensure IntArray::full(a, n, l) */;

/* The cell returned with a new value (scope post): IntArray 3, then 4. */
void array_return_new(int *a, int n, int i)
  /*@ With (l : list Z)
      Require 0 <= i && i < n && IntArray::missing_i(a, i, 0, n, l) * data_at(a + i, int, 5)
      Ensure IntArray::full(a, n, replace_Znth(i, 5, l)) */;

/* Twin: the new value is not in the target's list. */
void array_return_new_lost(int *a, int n, int i)
  /*@ With (l : list Z)
      Require 0 <= i && i < n && IntArray::missing_i(a, i, 0, n, l) * data_at(a + i, int, 5)
      Ensure IntArray::full(a, n, l) */;

/* Two segments joined: IntArray 8. */
void seg_join(int *a, int k, int n)
  /*@ With (l1 : list Z) (l2 : list Z)
      Require 0 <= k && k <= n && IntArray::seg(a, 0, k, l1) * IntArray::seg(a, k, n, l2)
      Ensure IntArray::seg(a, 0, n, app(l1, l2)) */;

/* Twin: the middle bound may lie past the end. */
void seg_join_unordered(int *a, int k, int n)
  /*@ With (l1 : list Z) (l2 : list Z)
      Require 0 <= k && IntArray::seg(a, 0, k, l1) * IntArray::seg(a, k, n, l2)
      Ensure IntArray::seg(a, 0, n, app(l1, l2)) */;

/* A segment split in two: IntArray 9 (what is left is pure). */
void seg_split(int *a, int k, int n)
  /*@ With (l : list Z)
      Require 0 <= k && k <= n && IntArray::seg(a, 0, n, l)
      Ensure exists l1 l2, IntArray::seg(a, 0, k, l1) * IntArray::seg(a, k, n, l2) */;

/* Twin: the split point may lie past the end. */
void seg_split_unordered(int *a, int k, int n)
  /*@ With (l : list Z)
      Require 0 <= k && IntArray::seg(a, 0, n, l)
      Ensure exists l1 l2, IntArray::seg(a, 0, k, l1) * IntArray::seg(a, k, n, l2) */;

/* A string literal stands for the same literal: string 6. */
void literal_same(char *s)
  /*@ With (str : String)
      Require store_stringLit(s, str)
      Ensure store_stringLit(s, str) */;

/* Twin: the literal's text may be another. */
void literal_other_text(char *s)
  /*@ With (str : String) (other : String)
      Require store_stringLit(s, str)
      Ensure store_stringLit(s, other) */;

/* A string literal's character cell is writable memory, and a literal's
   storage is only ever readable: no rule takes the cell out of it (the
   executor reads a literal's characters straight from it). */
void literal_cell(char *s, int i)
  /*@ With (str : String)
      Require 0 <= i && i < StringLength(str) + 1 && store_stringLit(s, str)
      Ensure exists v, data_at(s + i, char, v) *
             CharArray::missing_i(s, i, 0, StringLength(str) + 1,
                                  StringToList(str, StringLength(str) + 1)) */;

/* Nor one past the terminating zero. */
void literal_cell_past_end(char *s, int i)
  /*@ With (str : String)
      Require 0 <= i && i < StringLength(str) + 2 && store_stringLit(s, str)
      Ensure exists v, data_at(s + i, char, v) *
             CharArray::missing_i(s, i, 0, StringLength(str) + 1,
                                  StringToList(str, StringLength(str) + 1)) */;

/* A range fact already known is not added again. */
void range_facts_known(int *p, int x)
  /*@ Require x >= INT_MIN && data_at(p, int, x)
      Ensure data_at(p, int, x) */;
