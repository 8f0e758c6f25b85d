/*
 * Calls clamp but never defines it, so both header contracts stay unverified.
 */
#include "clamp.h"

int twice(int x) {
  return clamp(x, 0, 10) * 2;
}
