// expect: failed
/* False twin: f_defined_by_unit claims the branch the compiler does not take. */
#define BITS_OF_LONG (__SIZEOF_LONG__ * __CHAR_BIT__)
int f_defined_by_unit()
  /*@ Require emp
      Ensure __return == 2 */
{
#define __GNUC__ 3
#if __GNUC__ == 3
  return 1;
#else
  return 2;
#endif
}
