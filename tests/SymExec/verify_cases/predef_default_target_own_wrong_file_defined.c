// expect: failed
/* False twin: f_file_defined claims the branch the compiler does not take. */
#define BITS_OF_LONG (__SIZEOF_LONG__ * __CHAR_BIT__)
int f_file_defined()
  /*@ Require emp
      Ensure __return == 1 */
{
#ifndef __FILE__
  return 1;
#else
  return 2;
#endif
}
