/*
 * The same header is included twice, and its definitions then type a global and size an
 * initializer.
 */
#include "sub/defs.h"
#include "sub/defs.h"
struct pair p;
word w = sizeof(struct pair);
