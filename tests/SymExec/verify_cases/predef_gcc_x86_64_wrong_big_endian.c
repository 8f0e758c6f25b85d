// expect: failed
// args: --arch 64 --endian little
/* False twin: f_big_endian claims the branch the compiler does not take. */
#define BITS_OF_LONG (__SIZEOF_LONG__ * __CHAR_BIT__)
int f_big_endian()
  /*@ Require emp
      Ensure __return == 1 */
{
#if __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
  return 1;
#else
  return 2;
#endif
}
