/*
 * Handles four statement-executor operations for inline asm: two stop at once with a fatal error,
 * while the memory write and the release of a temporary record settle the cases that can be
 * decided from the assertion's own text and stop on the rest. The write changes the assertion in
 * place and returns it as a one-element exit list with a fresh witness set.
 */
#include "SymExec/SymExec/InlineAsmPending.h"

#include <cstdlib>

#include "SymExec/SymExec/LocalList.h"
#include "SymExec/SymExec/Witness.h"
#include "SymExec/middle_end/ReleaseStorage.h"
#include "SymExec/middle_end/SymExecutor.h"
#include "assertions/assertion.h"
#include "assertions/expr_val.h"
#include "assertions/inner_format.h"
#include "assertions/format_dispatch.h"
#include "common/diag.h"

int32_t PSExec(SymState *, SymState **, PartialStmt *, SymbolEnv *, WitnessSet **) {
  FatalInternalError("PSExec is not available yet");
}

SymState *InvariantTakeUnmatched(PartialStmt *) {
  FatalInternalError("InvariantTakeUnmatched is not available yet");
}

void StoreToAddress(ExecOutcome *out, Assertion *assertion, ExprVal *address,
                    const Nimbratype *, ExprVal *value, SymbolEnv *env, const SourceLocation *) {
  // Tested before the cell lookup below, because register cells are data_at cells too and would
  // otherwise accept the write.
  if (LocalHasAsmValue(assertion->local_list, address)) {
    FatalSymexecError("A register location is not a C memory address");
  }
  if (value == nullptr) {
    char *where = ExprValToStrInner(address, env);
    char *state = AssertionToUserStr(assertion, env);
    AddErrorHint("Write to Address : %s\n", where);
    AddErrorHint("Current Assertion : %s\n", state);
    free(where);
    free(state);
    FatalSymexecError(
        "cannot write null value to memory, maybe you try to read from an uninitialized program "
        "variable");
  }
  // A nonzero result means that no cell took the value, so there is no exit state to report.
  if (ReplaceDataAtValueFreeAddr(assertion, address, value) != 0) {
    FatalInternalError("StoreToAddress is not available yet");
  }
  ExecOutcomeSet(out, AssertionListAppend(assertion, nullptr), WitnessSetNew());
}

Assertion *ReleaseTempRecord(Assertion *assertion, const ExprVal *address, const Nimbratype *,
                             SymbolEnv *) {
  if (!AssertionMentionsAddress(assertion, address)) return assertion;
  FatalInternalError("ReleaseTempRecord is not available yet");
}
