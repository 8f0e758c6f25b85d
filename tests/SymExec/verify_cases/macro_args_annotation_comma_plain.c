// expect: proved
/* A plain comment inside a macro call's arguments is dropped: CNT(x) counts
   one argument, as gcc counts it. */
#define CNT(...) CNT_(__VA_ARGS__, 3, 2, 1, 0)
#define CNT_(a, b, c, d, ...) d

int f(int x)
  /*@ Require emp
      Ensure __return == 1 */
{
  return CNT(x /* , */);
}
