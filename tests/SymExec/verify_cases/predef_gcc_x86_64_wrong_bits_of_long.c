// expect: failed
// args: --arch 64 --endian little
/* False twin: f_bits_of_long claims the branch the compiler does not take. */
#define BITS_OF_LONG (__SIZEOF_LONG__ * __CHAR_BIT__)
int f_bits_of_long()
  /*@ Require emp
      Ensure __return == 2 */
{
#if BITS_OF_LONG == 64
  return 1;
#else
  return 2;
#endif
}
