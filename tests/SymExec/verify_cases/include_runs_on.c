// expect: failed
// args: --arch 64 --endian little
/* The header ends inside a statement whose ";" is here: the front end reads
   each file's items whole, and stops naming the form. */
int f()
  /*@ Require emp
      Ensure __return == 1 */
{
  int C = 0;
#include "include_projects/runs_on.h"
  ;
  return C;
}
