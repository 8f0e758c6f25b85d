// expect: failed
/* False twin of include_once_in_active_if: f claims 2. */
#include "include_projects/once_active.h"
#include "include_projects/once_active.h"
int f()
  /*@ Require emp
      Ensure __return == 2 */
{
  return LEVEL;
}
