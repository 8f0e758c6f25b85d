// Branch annotations as PSExec runs them: which-implies, do strategies,
// Given, branch naming, clearing, joining and destructing.
//
// Each handler stops with "<name> is not available yet" until its operation
// lands; none succeeds quietly.
#include "SymExec/middle_end/PSExec.h"

#include "common/diag.h"

int32_t PSExecWhichImplies(SymState *, SymState **, PartialStmt *, SymbolEnv *, WitnessSet *) {
  FatalInternalError("PSExecWhichImplies is not available yet");
}

int32_t PSExecDoStrategy(SymState *, SymState **, PartialStmt *, SymbolEnv *, WitnessSet *) {
  FatalInternalError("PSExecDoStrategy is not available yet");
}

int32_t PSExecGiven(SymState *, SymState **, PartialStmt *, SymbolEnv *, WitnessSet *) {
  FatalInternalError("PSExecGiven is not available yet");
}

int32_t PSExecBranchName(SymState *, SymState **, PartialStmt *, SymbolEnv *, WitnessSet *) {
  FatalInternalError("PSExecBranchName is not available yet");
}

int32_t PSExecBranchClear(SymState *, SymState **, PartialStmt *, SymbolEnv *, WitnessSet *) {
  FatalInternalError("PSExecBranchClear is not available yet");
}

int32_t PSExecBranchJoin(SymState *, SymState **, PartialStmt *, SymbolEnv *, WitnessSet *) {
  FatalInternalError("PSExecBranchJoin is not available yet");
}

int32_t PSExecDestruct(SymState *, SymState **, PartialStmt *, SymbolEnv *, WitnessSet *) {
  FatalInternalError("PSExecDestruct is not available yet");
}
