/* Implementations of the counter contracts. counter_next also offers a
   weaker contract derived from its main one. */
#include "counter.h"

int counter_next(int value, int limit)
  /*@ bounded
      Require 0 <= value && value < limit
      Ensure 0 <= __return && __return <= limit */
  /*@ nonneg <= bounded
      Require 0 <= value && value < limit
      Ensure 0 <= __return */
{
  return value + 1;
}

int counter_reset(int limit)
  /*@ Require 0 < limit
      Ensure __return == 0 */
{
  (void)limit;
  return 0;
}
