// expect: proved
/* For the preprocessor a keyword is a name: `#if int` is 0, `int` is no
   macro, and a macro named after a keyword replaces it in code. */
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
      Ensure __return == 3 */
{
  while (x == 2) return 5;
  return R;
}
