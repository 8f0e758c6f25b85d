// expect: failed
/* False twin: f_undefined_by_unit claims the branch the compiler does not take. */
#define BITS_OF_LONG (__SIZEOF_LONG__ * __CHAR_BIT__)
int f_undefined_by_unit()
  /*@ Require emp
      Ensure __return == 1 */
{
#undef __x86_64__
#ifdef __x86_64__
  return 1;
#else
  return 2;
#endif
}
