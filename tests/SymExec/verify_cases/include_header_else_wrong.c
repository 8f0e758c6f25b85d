// expect: failed
/* False twin of include_header_else: f claims the includer's #else (7)
   with the header's #else of __cplusplus (5). */
#if 1
#include "include_projects/cond_else.h"
#else
#define HEADER_LEVEL 7
#endif
int f()
  /*@ Require emp
      Ensure __return == 12 */
{
  return HEADER_LEVEL + HEADER_LANG;
}
