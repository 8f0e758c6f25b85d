// expect: failed
// args: --arch 64 --endian little
/* False twin of macro_defined_word_in_expansion: the operand X expanded to
   Y, which is not defined. */
#define X Y
#define D defined
#if D X
#define V 1
#else
#define V 2
#endif

int f(void)
  /*@ Require emp
      Ensure __return == 2 */
{
  return V;
}
