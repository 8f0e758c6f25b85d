// expect: failed
/* False twin of include_guarded: f claims 2. */
#include "include_projects/guarded.h"
#include "include_projects/guarded.h"
int f()
  /*@ Require emp
      Ensure __return == 2 */
{
  return LEVEL;
}
