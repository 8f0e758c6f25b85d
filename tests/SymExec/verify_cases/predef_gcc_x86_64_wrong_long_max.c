// expect: failed
// args: --arch 64 --endian little
/* False twin: f_long_max claims the branch the compiler does not take. */
#define BITS_OF_LONG (__SIZEOF_LONG__ * __CHAR_BIT__)
int f_long_max()
  /*@ Require emp
      Ensure __return == 2 */
{
#if __LONG_MAX__ == 9223372036854775807
  return 1;
#else
  return 2;
#endif
}
