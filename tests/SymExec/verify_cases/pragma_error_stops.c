// expect: failed
// args: --arch 64 --endian little
/* gcc stops at GCC error. */
#pragma GCC error "not for this target"
int f()
  /*@ Require emp
      Ensure __return == 1 */
{
  return 1;
}
