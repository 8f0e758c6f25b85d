// expect: failed
// args: --arch 64 --endian little
/* False twin of include_extra_tokens: f claims the ignored tokens ran,
   r == 2. */
int f()
  /*@ Require emp
      Ensure __return == 2 */
{
  int r = 1;
#include "include_projects/empty.h" r = 2;
  return r;
}
