// expect: failed
// args: --arch 64 --endian little
/* False twin of include_computed: f claims 6. */
#define HEADER "include_projects/computed.h"
#include HEADER
int f()
  /*@ Require emp
      Ensure __return == 6 */
{
  return COMPUTED;
}
