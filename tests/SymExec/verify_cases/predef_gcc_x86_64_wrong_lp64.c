// expect: failed
// args: --arch 64 --endian little
/* False twin: f_lp64 claims the branch the compiler does not take. */
#define BITS_OF_LONG (__SIZEOF_LONG__ * __CHAR_BIT__)
int f_lp64()
  /*@ Require emp
      Ensure __return == 2 */
{
#if __LP64__ == 1 && _LP64 == 1
  return 1;
#else
  return 2;
#endif
}
