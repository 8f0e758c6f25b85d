// expect: failed
/* An annotation inside a macro call's arguments: the compiler drops it as a
   comment, so its "," is no separator and CNT(x) counts one argument (gcc
   gives 1). Counting the "," would give 2; the run stops instead. */
#define CNT(...) CNT_(__VA_ARGS__, 3, 2, 1, 0)
#define CNT_(a, b, c, d, ...) d

int f(int x)
  /*@ Require emp
      Ensure __return == 2 */
{
  return CNT(x /*@ , */);
}
