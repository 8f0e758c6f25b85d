// Stand-in for the record strategy generator until it lands: it stops the
// run, so that a goal over a struct is never solved without the struct's rules.
#include "common/diag.h"
#include "strategy/strategy_solver.h"

void loadRecordStrategies(RecordInfo *, SymbolEnv *) {
  FatalInternalError("loadRecordStrategies is not available yet");
}
