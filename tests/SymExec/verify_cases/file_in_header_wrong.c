// expect: failed
// args: --arch 64 --endian little
/* False twin of file_in_header: f claims one byte more. */
#include "include_projects/file_size.h"
int f()
  /*@ Require emp
      Ensure __return == 30 */
{
  return sizeof(file_size_of_header) / sizeof(int);
}
