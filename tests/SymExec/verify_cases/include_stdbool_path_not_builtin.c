// expect: failed
/* Only the <...> form of the bare name stdbool.h is built in: a path such as
   sys/stdbool.h names a file of the project, and this project has none. */
#include <sys/stdbool.h>
int f()
  /*@ Require emp
      Ensure __return == 1 */
{
  return true;
}
