// expect: proved
// args: --arch 64 --endian little
/* A computed include: the line's macros expand to the header name. */
#define HEADER "include_projects/computed.h"
#include HEADER
int f()
  /*@ Require emp
      Ensure __return == 5 */
{
  return COMPUTED;
}
