// expect: proved
// args: -Iinclude_projects/inc
/* The <...> form searches the -I folders, not the including file's folder.
   f returns what the project compiled by gcc returns. */
#include "include_projects/angle_unit.h"
int f()
  /*@ Require emp
      Ensure __return == 2 */
{
  return PICK;
}
