// expect: failed
// args: --arch 64 --endian little -Iinclude_projects
/* A computed include whose macro expands to a <...> header name stops,
   naming the form. */
#define HEADER <computed.h>
#include HEADER
int f()
  /*@ Require emp
      Ensure __return == 5 */
{
  return COMPUTED;
}
