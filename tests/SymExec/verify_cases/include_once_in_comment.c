// expect: proved
/* A #pragma once inside a comment does not make the header include-once.
   f returns what the project compiled by gcc returns. */
#include "include_projects/once_comment.h"
#include "include_projects/once_comment.h"
int f()
  /*@ Require emp
      Ensure __return == 2 */
{
  return LEVEL;
}
