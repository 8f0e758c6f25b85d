// Strategy loading state.
#include "strategy/strategy_load.h"

StringList *LoadedStrategyFiles = nullptr;
