/* The headers of the examples, with their contracts. */
#include "../../../examples/counter.h"
#include "../../../examples/ring.h"
