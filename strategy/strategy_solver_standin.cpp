// Stand-ins for the strategy solver until it lands: each stops the run so
// that no caller mistakes a missing solve for a proof.
#include "strategy/strategy_solver.h"

#include "common/diag.h"

SolveResult *solveEntailmentCoreOpt(Assertion *, Assertion *, SymbolEnv *, const StringList *, int, BinderGroup *) {
  FatalInternalError("solveEntailmentCoreOpt is not available yet");
}
SolveResult *solveEntailmentWithCore(Assertion *, Assertion *, SymbolEnv *, const StringList *) {
  FatalInternalError("solveEntailmentWithCore is not available yet");
}
SolveResult *solveEntailmentInScopes(Assertion *, Assertion *, SymbolEnv *, const StringList *) {
  FatalInternalError("solveEntailmentInScopes is not available yet");
}
SolveResult *solveEntailmentPost(Assertion *, Assertion *, SymbolEnv *) {
  FatalInternalError("solveEntailmentPost is not available yet");
}
SolveResult *solveEntailmentPcancel(Assertion *, Assertion *, SymbolEnv *) {
  FatalInternalError("solveEntailmentPcancel is not available yet");
}
SolveResult *solveEntailmentTagcancel(Assertion *, Assertion *, SymbolEnv *) {
  FatalInternalError("solveEntailmentTagcancel is not available yet");
}
