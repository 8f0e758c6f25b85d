// expect: proved
/* A project's own stdbool.h named by a path is read, not replaced by the built-in one.
   f returns what the project compiled by gcc returns. */
#include "include_projects/compat/stdbool.h"
int f()
  /*@ Require emp
      Ensure __return == 2 */
{
  return COMPAT_BOOL_LEVEL;
}
