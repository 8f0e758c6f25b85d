// expect: failed
// args: --arch 64 --endian little
/* False twin: f_stdc_version claims the branch the compiler does not take. */
#define BITS_OF_LONG (__SIZEOF_LONG__ * __CHAR_BIT__)
int f_stdc_version()
  /*@ Require emp
      Ensure __return == 2 */
{
#if __STDC_VERSION__ == 201710L
  return 1;
#else
  return 2;
#endif
}
