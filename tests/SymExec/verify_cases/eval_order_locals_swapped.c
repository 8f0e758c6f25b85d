// expect: failed
/* False twin of eval_order_locals: the locals are filled in the other order
   (the call first), which the Ensure of the original order does not match. */
int next(int *c)
  /*@ With v
      Require 0 <= v && v < 100 && data_at(c, int, v)
      Ensure __return == v + 1 && data_at(c, int, v + 1) */;

int initializer(int *p)
  /*@ Require data_at(p, int, 0)
      Ensure __return == 1 && data_at(p, int, 1) */
{
  int second = next(p);
  int first = *p;
  int a[2] = {first, second};
  return a[0] * 100 + a[1];
}
