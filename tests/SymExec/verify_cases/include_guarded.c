// expect: proved
/* A real guard: the second include reads nothing.
   f returns what the project compiled by gcc returns. */
#include "include_projects/guarded.h"
#include "include_projects/guarded.h"
int f()
  /*@ Require emp
      Ensure __return == 1 */
{
  return LEVEL;
}
