// expect: failed
// args: --arch 64 --endian little
/* False twin of pragma_warning_goes_on. */
#pragma GCC warning "check the bound"
#pragma GCC dependency "include_projects/h.h"
#pragma STDC FP_CONTRACT ON
#pragma not_a_pragma of gcc
int f()
  /*@ Require emp
      Ensure __return == 0 */
{
  return 1;
}
