// expect: failed
/* False twin of include_quote_after_line: f claims 3. */
#include "include_projects/line_unit.h"
int f()
  /*@ Require emp
      Ensure __return == 3 */
{
  return HPICK;
}
