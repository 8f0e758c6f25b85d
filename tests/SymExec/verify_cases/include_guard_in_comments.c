// expect: proved
/* Directives inside comments do not extend a guard: code after its #endif is read again.
   f returns what the project compiled by gcc returns. */
#include "include_projects/guard_comment.h"
#include "include_projects/guard_comment.h"
int f()
  /*@ Require emp
      Ensure __return == 2 */
{
  return LEVEL;
}
