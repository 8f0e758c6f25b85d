// expect: failed
// args: --arch 64 --endian little
/* False twin: f_int_max claims the branch the compiler does not take. */
#define BITS_OF_LONG (__SIZEOF_LONG__ * __CHAR_BIT__)
int f_int_max()
  /*@ Require emp
      Ensure __return == 2 */
{
#if __INT_MAX__ == 2147483647
  return 1;
#else
  return 2;
#endif
}
