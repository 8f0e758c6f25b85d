// expect: proved
// args: --arch 64 --endian little
/* A unit that defines _Pragma itself gets its macro, as from gcc: the
   _Pragma("once") of the header is then nothing and the header is read twice. */
#define _Pragma(x)
#include "include_projects/pragma_once_op.h"
#include "include_projects/pragma_once_op.h"
int f()
  /*@ Require emp
      Ensure __return == 2 */
{
  return COUNT;
}
