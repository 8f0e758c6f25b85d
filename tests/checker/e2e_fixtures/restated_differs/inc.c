/* The definition's contract differs from the declared one by its bound. */
#include "inc.h"

int inc(int x) /*@ Require 0 <= x && x < 101 Ensure __return == x + 1 */
{
  return x + 1;
}
