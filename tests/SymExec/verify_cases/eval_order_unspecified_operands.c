// expect: failed
/* The operands of + are evaluated in an order C leaves open: the left reads
   *p, the right calls a function that writes it (4 + 5 or 5 + 5). The run
   stops naming the expression, before anything of the function is proved;
   the function before it keeps its verdict. */
int next(int *c)
  /*@ With v
      Require 0 <= v && v < 100 && data_at(c, int, v)
      Ensure __return == v + 1 && data_at(c, int, v + 1) */;

int sequenced(int *p)
  /*@ Require data_at(p, int, 4)
      Ensure __return == 9 && data_at(p, int, 5) */
{
  int read = *p;
  return read + next(p);
}

int operands(int *p)
  /*@ Require data_at(p, int, 4)
      Ensure __return == 9 && data_at(p, int, 5) */
{
  return *p + next(p);
}
