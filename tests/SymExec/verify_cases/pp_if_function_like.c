// expect: proved
// args: --arch 64 --endian little
/* An #if line expands function-like macros as code does. */
#define SQ(x) ((x) * (x))
#define ID(x) x

#if SQ(3) == 9 && ID(SQ(ID(2))) == 4
#define V 1
#else
#define V 0
#endif

int f(void)
  /*@ Require emp
      Ensure __return == 1 */
{
  return V;
}
