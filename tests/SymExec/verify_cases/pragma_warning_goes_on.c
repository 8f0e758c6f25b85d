// expect: proved
// args: --arch 64 --endian little
/* GCC warning prints and goes on; GCC dependency on a file found, an
   unknown pragma and one gcc only warns about change nothing. */
#pragma GCC warning "check the bound"
#pragma GCC dependency "include_projects/h.h"
#pragma STDC FP_CONTRACT ON
#pragma not_a_pragma of gcc
int f()
  /*@ Require emp
      Ensure __return == 1 */
{
  return 1;
}
