// expect: failed
/* A compound assignment's target address and its right operand are
   evaluated in an order C leaves open: the index reads *p, the call writes
   it. The run stops naming the assignment. */
int next(int *c)
  /*@ With v
      Require 0 <= v && v < 100 && data_at(c, int, v)
      Ensure __return == v + 1 && data_at(c, int, v + 1) */;

int target(int *p)
  /*@ Require data_at(p, int, 0)
      Ensure __return == 1 && data_at(p, int, 1) */
{
  int a[2] = {0, 0};
  a[*p] += next(p);
  return a[0] + a[1];
}
