// expect: failed
// args: --arch 64 --endian little
/* False twin: f_optimize_of_unit claims the branch the compiler does not take. */
int f_optimize_of_unit()
  /*@ Require emp
      Ensure __return == 2 */
{
#define __OPTIMIZE__ 1
#if __OPTIMIZE__
  return 1;
#else
  return 2;
#endif
}
