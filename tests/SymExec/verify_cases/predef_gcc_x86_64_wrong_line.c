// expect: failed
// args: --arch 64 --endian little
/* False twin: f_line claims the branch the compiler does not take. */
#define BITS_OF_LONG (__SIZEOF_LONG__ * __CHAR_BIT__)
int f_line()
  /*@ Require emp
      Ensure __return == 2 */
{
#ifdef __LINE__
  return 1;
#else
  return 2;
#endif
}
