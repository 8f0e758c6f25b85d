// Loop invariants, Asserts and case transitions as PSExec runs them.
//
// Each handler stops with "<name> is not available yet" until the merging of
// branches into invariant and Assert cases lands; none succeeds quietly.
#include "SymExec/middle_end/PSExec.h"

#include "common/diag.h"

int32_t PSExecInvariant(SymState *, SymState **, PartialStmt *, SymbolEnv *, WitnessSet *) {
  FatalInternalError("PSExecInvariant is not available yet");
}

int32_t PSExecAssert(SymState *, SymState **, PartialStmt *, SymbolEnv *, WitnessSet *) {
  FatalInternalError("PSExecAssert is not available yet");
}

int32_t PSExecCaseTransition(SymState *, SymState **, PartialStmt *, SymbolEnv *, WitnessSet *) {
  FatalInternalError("PSExecCaseTransition is not available yet");
}
