// expect: failed
// args: --arch 64 --endian little
/* gcc refuses GCC unroll that no loop follows; the front end stops at it. */
int f()
  /*@ Require emp
      Ensure __return == 4 */
{
#pragma GCC unroll 4
  return 4;
}
