// expect: unproved
/* False twin of struct_field: the Ensure names the other field. */
struct point {
  int x;
  int y;
};

void move(struct point *p, int dx)
  /*@ With a b
      Require 0 <= a && a < 100 && 0 <= dx && dx < 100 && p->x == a && p->y == b
      Ensure p->x == a && p->y == b + dx */
{
  p->x = p->x + dx;
}
