#include "lib.h"

int half(int x)
  /*@ Require 0 <= x
      Ensure __return <= x */
{
  return x / 2;
}
