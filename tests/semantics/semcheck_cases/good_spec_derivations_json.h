#include "good_spec_derivations.h"
