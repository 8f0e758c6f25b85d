// expect: failed
/* False twin of eval_order_compound: the result of reading the left operand
   before the call (1), which the compiled program does not give (2). */
int next(int *c)
  /*@ With v
      Require 0 <= v && v < 100 && data_at(c, int, v)
      Ensure __return == v + 1 && data_at(c, int, v + 1) */;

int through_pointer(int *p)
  /*@ Require data_at(p, int, 0)
      Ensure __return == 1 && data_at(p, int, 1) */
{
  *p += next(p);
  return *p;
}
