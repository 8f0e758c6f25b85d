// expect: failed
// args: --arch 64 --endian little
/* False twin of pp_if_function_like: the #if line is true. */
#define SQ(x) ((x) * (x))
#define ID(x) x

#if SQ(3) == 9 && ID(SQ(ID(2))) == 4
#define V 1
#else
#define V 0
#endif

int f(void)
  /*@ Require emp
      Ensure __return == 0 */
{
  return V;
}
