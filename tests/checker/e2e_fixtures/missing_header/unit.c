/*
 * Fails at the include, since the search path holds no absent.h.
 */
#include "absent.h"

int f(void);
