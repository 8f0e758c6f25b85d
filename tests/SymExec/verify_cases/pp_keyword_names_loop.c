// expect: failed
/* False twin of pp_keyword_names. */
#if int
#define R 1
#elif defined(int)
#define R 2
#else
#define R 3
#endif
#define while if
int f(int x)
  /*@ Require x == 1
      Ensure __return == 1 */
{
  while (x == 2) return 5;
  return R;
}
