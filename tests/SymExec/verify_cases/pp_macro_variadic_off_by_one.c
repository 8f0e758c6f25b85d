// expect: failed
// args: --arch 64 --endian little
/* False twin of pp_macro_variadic: one more than the expansion gives. */
#define V(...) __VA_ARGS__
#define FIRST(x, ...) x
#define SECOND(x, rest...) FIRST(rest)
#define ADD(x, ...) (x __VA_OPT__(+ FIRST(__VA_ARGS__)))
#define SUM3(a, b, c) (a + b + c)
#define APPLY(m, ...) m(__VA_ARGS__)

int f(void)
  /*@ Require emp
      Ensure __return == 7 + 1 + 20 + 3 + 5 + 6 + 1 */
{
  return V(7) + FIRST(1, 2, 3) + SECOND(10, 20, 30) + ADD(3) + ADD(2, 3) + APPLY(SUM3, V(1, 2), 3);
}
