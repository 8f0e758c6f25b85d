// expect: failed
// args: --arch 64 --endian little
/* False twin: f_clang claims the branch the compiler does not take. */
#define BITS_OF_LONG (__SIZEOF_LONG__ * __CHAR_BIT__)
int f_clang()
  /*@ Require emp
      Ensure __return == 1 */
{
#ifdef __clang__
  return 1;
#else
  return 2;
#endif
}
