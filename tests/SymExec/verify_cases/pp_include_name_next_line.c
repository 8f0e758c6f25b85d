// expect: failed
// args: --arch 64 --endian little
/* An #include ends with its line: gcc refuses one whose header name stands
   on the next line. Read as an include of pick.h, f would be proved. */
#include
"include_projects/pick.h"
int f(void)
  /*@ Require emp
      Ensure __return == 1 */
{
  return PICK;
}
