// expect: failed
/* False twin of include_guard_in_comments: f claims 1. */
#include "include_projects/guard_comment.h"
#include "include_projects/guard_comment.h"
int f()
  /*@ Require emp
      Ensure __return == 1 */
{
  return LEVEL;
}
