// expect: failed
// args: --arch 64 --endian little
/* False twin: f_sizeof_pointer claims the branch the compiler does not take. */
#define BITS_OF_LONG (__SIZEOF_LONG__ * __CHAR_BIT__)
int f_sizeof_pointer()
  /*@ Require emp
      Ensure __return == 2 */
{
#if __SIZEOF_POINTER__ == 8
  return 1;
#else
  return 2;
#endif
}
