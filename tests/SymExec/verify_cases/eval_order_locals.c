// expect: proved
/* The calls of eval_order_unspecified_* with their results stored in locals
   first, in one order, so that C fixes every result; and calls whose
   specifications touch no memory, or whose neighbours read no memory, inside
   operands, arguments and initializer lists, where the order cannot matter. */
int next(int *c)
  /*@ With v
      Require 0 <= v && v < 100 && data_at(c, int, v)
      Ensure __return == v + 1 && data_at(c, int, v + 1) */;

int sub(int a, int b)
  /*@ Require -1000 <= a && a <= 1000 && -1000 <= b && b <= 1000
      Ensure __return == a - b */;

int initializer(int *p)
  /*@ Require data_at(p, int, 0)
      Ensure __return == 1 && data_at(p, int, 1) */
{
  int first = *p;
  int second = next(p);
  int a[2] = {first, second};
  return a[0] * 100 + a[1];
}

int arguments(int *p)
  /*@ Require data_at(p, int, 0)
      Ensure __return == -1 && data_at(p, int, 2) */
{
  int first = next(p);
  int second = next(p);
  return sub(first, second);
}

int operands(int *p)
  /*@ Require data_at(p, int, 4)
      Ensure __return == 9 && data_at(p, int, 5) */
{
  int read = *p;
  return read + next(p);
}

int pure_calls(int *p, int x)
  /*@ With v
      Require 0 <= x && x < 10 && 0 <= v && v < 10 && data_at(p, int, v)
      Ensure __return == v + 1 - x - 2 && data_at(p, int, v + 1) */
{
  int a[2] = {sub(x, 0), next(p) - sub(x, x)};
  return sub(a[1] - sub(0, 0), sub(a[0], -2)) + sub(*p, *p) * 0;
}
