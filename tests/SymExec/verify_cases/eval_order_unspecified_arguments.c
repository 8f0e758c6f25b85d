// expect: failed
/* The arguments of a call are evaluated in an order C leaves open; both call
   a function that writes *p. This was proved with -1; gcc gives 1 and
   clang -1. The run stops naming the call. */
int next(int *c)
  /*@ With v
      Require 0 <= v && v < 100 && data_at(c, int, v)
      Ensure __return == v + 1 && data_at(c, int, v + 1) */;

int sub(int a, int b)
  /*@ Require -1000 <= a && a <= 1000 && -1000 <= b && b <= 1000
      Ensure __return == a - b */;

int arguments(int *p)
  /*@ Require data_at(p, int, 0)
      Ensure __return == -1 && data_at(p, int, 2) */
{
  return sub(next(p), next(p));
}
