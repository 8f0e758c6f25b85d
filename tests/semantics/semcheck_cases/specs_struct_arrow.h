/* A struct parameter read through `->', and explicit store and permission
   atoms. */
struct point {
  int x;
  int y;
};

int norm1(struct point *p, int *out)
  /*@ Require 0 <= p->x && 0 <= p->y && undef_data_at(out, int)
      Ensure __return == p->x + p->y && data_at(out, int, __return) */
  ;
