// expect: proved
/* A #pragma once inside a taken #if makes the header include-once.
   f returns what the project compiled by gcc returns. */
#include "include_projects/once_active.h"
#include "include_projects/once_active.h"
int f()
  /*@ Require emp
      Ensure __return == 1 */
{
  return LEVEL;
}
