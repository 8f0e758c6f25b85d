// expect: failed
/* False twin of include_once_in_comment: f claims 1. */
#include "include_projects/once_comment.h"
#include "include_projects/once_comment.h"
int f()
  /*@ Require emp
      Ensure __return == 1 */
{
  return LEVEL;
}
