// expect: failed
/* The elements of an initializer list are evaluated in an order C leaves
   open; one reads *p, the other calls a function that writes it. This was
   proved with 101; gcc and clang give 1. The run stops naming the list. */
int next(int *c)
  /*@ With v
      Require 0 <= v && v < 100 && data_at(c, int, v)
      Ensure __return == v + 1 && data_at(c, int, v + 1) */;

int initializer(int *p)
  /*@ Require data_at(p, int, 0)
      Ensure __return == 101 && data_at(p, int, 1) */
{
  int a[2] = {*p, next(p)};
  return a[0] * 100 + a[1];
}
