// expect: failed
// args: --arch 64 --endian little
/* gcc stops at a GCC dependency on a file it cannot find. */
#pragma GCC dependency "missing.h"
int f()
  /*@ Require emp
      Ensure __return == 1 */
{
  return 1;
}
