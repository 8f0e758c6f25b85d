// Strategy loading state.
#include "strategy/strategy_load.h"

#include "common/list.h"

StringList *LoadedStrategyFiles = nullptr;

void StrategyLoadReset() {
  StringListFree(LoadedStrategyFiles);
  LoadedStrategyFiles = nullptr;
}
