// expect: proved
/* A record copied through pointers. */
struct point {
  int x;
  int y;
};

void copy(struct point *dst, struct point *src)
  /*@ With a b c d
      Require src->x == a && src->y == b && dst->x == c && dst->y == d
      Ensure src->x == a && src->y == b && dst->x == a && dst->y == b */
{
  *dst = *src;
}
