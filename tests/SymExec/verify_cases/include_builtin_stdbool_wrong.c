// expect: failed
/* False twin of include_builtin_stdbool: f claims 0. */
#include <stdbool.h>
int f()
  /*@ Require emp
      Ensure __return == 0 */
{
  return true;
}
