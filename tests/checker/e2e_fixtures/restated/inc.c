/* The definition restates the declared contract: the same specification. */
#include "inc.h"

int inc(int x) /*@ Require 0 <= x && x < 100 Ensure __return == x + 1 */
{
  return x + 1;
}
