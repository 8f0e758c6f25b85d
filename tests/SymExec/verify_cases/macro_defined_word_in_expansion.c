// expect: proved
// args: --arch 64 --endian little
/* An expansion that is only the word `defined`: the name after it on the
   line is its operand, not expanded. */
#define X Y
#define D defined
#if D X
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
