// expect: failed
/* False twin of include_quote_after_marker: f claims 3. */
#include "include_projects/marker_unit.h"
int f()
  /*@ Require emp
      Ensure __return == 3 */
{
  return HPICK;
}
