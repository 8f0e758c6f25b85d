/* The headers of examples/. */
#include "../../../examples/counter.h"
#include "../../../examples/ring.h"
