// expect: failed
// args: --arch 64 --endian little
/* False twin of pragma_operator_redefined: the header is counted once. */
#define _Pragma(x)
#include "include_projects/pragma_once_op.h"
#include "include_projects/pragma_once_op.h"
int f()
  /*@ Require emp
      Ensure __return == 1 */
{
  return COUNT;
}
