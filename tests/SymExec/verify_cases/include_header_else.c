// expect: proved
/* The header's #else and #endif belong to the header's own groups; the
   #else after the include is the first of this file's #if. */
#if 1
#include "include_projects/cond_else.h"
#else
#define HEADER_LEVEL 7
#endif
int f()
  /*@ Require emp
      Ensure __return == 9 */
{
  return HEADER_LEVEL + HEADER_LANG;
}
