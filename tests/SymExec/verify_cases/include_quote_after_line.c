// expect: proved
/* After #line the "..." form searches the folder of the file being read.
   f returns what the project compiled by gcc returns. */
#include "include_projects/line_unit.h"
int f()
  /*@ Require emp
      Ensure __return == 1 */
{
  return HPICK;
}
