// expect: proved
/* A struct field read and written through a pointer. */
struct point {
  int x;
  int y;
};

void move(struct point *p, int dx)
  /*@ With a b
      Require 0 <= a && a < 100 && 0 <= dx && dx < 100 && p->x == a && p->y == b
      Ensure p->x == a + dx && p->y == b */
{
  p->x = p->x + dx;
}
