// expect: proved
// args: --arch 64 --endian little
/* Tokens after the header name are ignored, with gcc's warning "extra
   tokens at end of #include directive": r stays 1. */
int f()
  /*@ Require emp
      Ensure __return == 1 */
{
  int r = 1;
#include "include_projects/empty.h" r = 2;
  return r;
}
