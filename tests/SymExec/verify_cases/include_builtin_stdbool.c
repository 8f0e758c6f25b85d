// expect: proved
/* The <stdbool.h> of the compiler is built in.
   f returns what the project compiled by gcc returns. */
#include <stdbool.h>
int f()
  /*@ Require emp
      Ensure __return == 1 */
{
  return true;
}
