// expect: unproved
/* False twin of struct_copy: the fields of the copy are crossed. */
struct point {
  int x;
  int y;
};

void copy(struct point *dst, struct point *src)
  /*@ With a b c d
      Require src->x == a && src->y == b && dst->x == c && dst->y == d
      Ensure src->x == a && src->y == b && dst->x == b && dst->y == a */
{
  *dst = *src;
}
