/* Goals over whole structs for `tool_strategy solve`: the struct's rules
   load when the struct enters the goal. */

/*@ Extern Coq (G : Z -> Assertion) */

struct point { int x; int y; };

struct buf { int len; char data[8]; };

void rec_unfold(struct point *p)
  /*@ With v
      Require store(p, struct point, v)
      Ensure exists a b, p->x == a && p->y == b */;

void rec_unfold_wrong_value(struct point *p)
  /*@ With v
      Require store(p, struct point, v)
      Ensure exists b, p->x == 1 && p->y == b */;

void rec_fold(struct point *p)
  /*@ Require p->x == 1 && p->y == 2
      Ensure exists v, store(p, struct point, v) */;

void rec_fold_missing_cell(struct point *p)
  /*@ Require p->x == 1
      Ensure exists v, store(p, struct point, v) */;

void rec_undef_unfold(struct point *p)
  /*@ Require undef_data_at(p, struct point)
      Ensure undef_data_at(&(p->x), int) */;

void rec_undef_unfold_other(struct point *p, struct point *q)
  /*@ Require undef_data_at(p, struct point)
      Ensure undef_data_at(&(q->x), int) */;

void rec_defined_for_undef(struct point *p)
  /*@ With v
      Require store(p, struct point, v)
      Ensure undef_data_at(p, struct point) */;

void rec_undef_for_defined(struct point *p)
  /*@ With v
      Require undef_data_at(p, struct point)
      Ensure store(p, struct point, v) */;

void rec_zero(struct point *p)
  /*@ Require p->x == 0 && p->y == 0
      Ensure store(p, struct point, zero_record_point()) */;

void rec_zero_wrong_value(struct point *p)
  /*@ Require p->x == 0 && p->y == 1
      Ensure store(p, struct point, zero_record_point()) */;

void rec_char_element(struct buf *b)
  /*@ Require undef_data_at(b, struct buf)
      Ensure undef_data_at(&(b->data[3]), char) */;

void rec_char_element_past_end(struct buf *b)
  /*@ Require undef_data_at(b, struct buf)
      Ensure undef_data_at(&(b->data[8]), char) */;

void rec_array_element(struct point *a)
  /*@ With l
      Require StructpointArray::full(a, 3, l)
      Ensure exists u, (a + 1)->x == u */;

void rec_array_element_past_end(struct point *a)
  /*@ With l
      Require StructpointArray::full(a, 3, l)
      Ensure exists u, (a + 3)->x == u */;

void rec_array_return(struct point *a)
  /*@ With l
      Require StructpointArray::missing_i(a, 1, 0, 3, l) && (a + 1)->x == 5 && (a + 1)->y == 6
      Ensure exists m, StructpointArray::full(a, 3, m) */;

void rec_array_return_missing_cell(struct point *a)
  /*@ With l
      Require StructpointArray::missing_i(a, 1, 0, 3, l) && (a + 1)->x == 5
      Ensure exists m, StructpointArray::full(a, 3, m) */;

void rec_zero_post(struct point *p)
  /*@ Require store(&(p->x), int, 0) * store(&(p->y), int, 0)
      Ensure store(p, struct point, zero_record_point()) */;

void rec_zero_post_missing_cell(struct point *p)
  /*@ Require store(&(p->x), int, 0)
      Ensure store(p, struct point, zero_record_point()) */;

void rec_zero_post_wrong_value(struct point *p)
  /*@ Require store(&(p->x), int, 0) * store(&(p->y), int, 1)
      Ensure store(p, struct point, zero_record_point()) */;

void rec_brought_in(struct point *p)
  /*@ Require G(p)
      Ensure exists a b, p->x == a && p->y == b */;

void rec_brought_in_other(struct point *p, struct point *q)
  /*@ Require G(p)
      Ensure exists a b, q->x == a && q->y == b */;

void rec_array_return_same(struct point *a)
  /*@ With l
      Require l[1] == make_record_point(5, 6) && StructpointArray::missing_i(a, 1, 0, 3, l) &&
              (a + 1)->x == 5 && (a + 1)->y == 6
      Ensure StructpointArray::full(a, 3, l) */;

void rec_array_return_same_wrong_value(struct point *a)
  /*@ With l
      Require l[1] == make_record_point(5, 6) && StructpointArray::missing_i(a, 1, 0, 3, l) &&
              (a + 1)->x == 5 && (a + 1)->y == 7
      Ensure StructpointArray::full(a, 3, l) */;

void rec_array_whole_element(struct point *a)
  /*@ With l
      Require StructpointArray::full(a, 3, l)
      Ensure exists v, store(a + 2, struct point, v) */;

void rec_array_whole_element_past_end(struct point *a)
  /*@ With l
      Require StructpointArray::full(a, 3, l)
      Ensure exists v, store(a + 3, struct point, v) */;
