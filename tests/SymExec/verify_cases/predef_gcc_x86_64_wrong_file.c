// expect: failed
// args: --arch 64 --endian little
/* False twin: f_file claims the branch the compiler does not take. */
#define BITS_OF_LONG (__SIZEOF_LONG__ * __CHAR_BIT__)
int f_file()
  /*@ Require emp
      Ensure __return == 2 */
{
#if defined __FILE__
  return 1;
#else
  return 2;
#endif
}
