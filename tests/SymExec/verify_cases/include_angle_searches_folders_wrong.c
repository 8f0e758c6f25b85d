// expect: failed
// args: -Iinclude_projects/inc
/* False twin of include_angle_searches_folders: f claims 1. */
#include "include_projects/angle_unit.h"
int f()
  /*@ Require emp
      Ensure __return == 1 */
{
  return PICK;
}
