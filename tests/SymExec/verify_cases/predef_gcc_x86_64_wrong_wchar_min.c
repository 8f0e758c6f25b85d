// expect: failed
// args: --arch 64 --endian little
/* False twin: f_wchar_min claims the branch the compiler does not take. */
#define BITS_OF_LONG (__SIZEOF_LONG__ * __CHAR_BIT__)
int f_wchar_min()
  /*@ Require emp
      Ensure __return == 2 */
{
#if __WCHAR_MIN__ < 0
  return 1;
#else
  return 2;
#endif
}
