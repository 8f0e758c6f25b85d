// expect: proved
// args: --arch 64 --endian little
/* __FILE__ in a header is the path gcc writes, the includer's folder as
   written joined with the name: "include_projects/file_size.h" (29 bytes
   with its null), not the absolute path. */
#include "include_projects/file_size.h"
int f()
  /*@ Require emp
      Ensure __return == 29 */
{
  return sizeof(file_size_of_header) / sizeof(int);
}
