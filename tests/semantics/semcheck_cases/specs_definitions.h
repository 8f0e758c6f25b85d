/* Definitions whose specifications their header does not repeat: one
   selects a declared specification by name and adds one of its own, one
   takes the single declared specification, one is specified only here. */
#include "sub/specs_clamp.h"

int clamp(int v, int hi)
  /*@ low */
  /*@ high
      Require hi < v
      Ensure __return == hi */
{
  if (v < 0) return 0;
  if (hi < v) return hi;
  return v;
}

int twice(int x) {
  return x + x;
}

int zero(void)
  /*@ Require emp
      Ensure __return == 0 */
{
  return 0;
}
