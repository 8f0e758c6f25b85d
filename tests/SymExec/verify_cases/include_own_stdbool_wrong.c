// expect: failed
/* False twin of include_own_stdbool: f claims 1. */
#include "include_projects/compat/stdbool.h"
int f()
  /*@ Require emp
      Ensure __return == 1 */
{
  return COMPAT_BOOL_LEVEL;
}
