// expect: failed
// args: --arch 64 --endian little
/* False twin: f_linux claims the branch the compiler does not take. */
#define BITS_OF_LONG (__SIZEOF_LONG__ * __CHAR_BIT__)
int f_linux()
  /*@ Require emp
      Ensure __return == 2 */
{
#if defined(__linux__) && defined(__linux) && __unix__
  return 1;
#else
  return 2;
#endif
}
