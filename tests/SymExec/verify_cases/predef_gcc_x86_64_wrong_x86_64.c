// expect: failed
// args: --arch 64 --endian little
/* False twin: f_x86_64 claims the branch the compiler does not take. */
#define BITS_OF_LONG (__SIZEOF_LONG__ * __CHAR_BIT__)
int f_x86_64()
  /*@ Require emp
      Ensure __return == 2 */
{
#ifdef __x86_64__
  return 1;
#else
  return 2;
#endif
}
