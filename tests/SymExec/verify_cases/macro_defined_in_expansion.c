// expect: proved
// args: --arch 64 --endian little
/* A `defined` that an expansion makes reads its operand as written: X is
   defined, so the first branch is taken. */
#define X Y
#define D defined(X)
#if D
#define V 1
#else
#define V 2
#endif

int f(void)
  /*@ Require emp
      Ensure __return == 1 */
{
  return V;
}
