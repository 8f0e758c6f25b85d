// Stand-ins for operations whose modules have not landed (see ExecPending.h).
#include "SymExec/middle_end/ExecPending.h"
#include "SymExec/middle_end/PSExec.h"

#include "common/diag.h"

void ReleaseStateTemps(CexprExecStateSet *, SymbolEnv *) {
  FatalInternalError("ReleaseStateTemps is not available yet");
}

void RecordSpecApplyAll(ExecOutcome *, Assertion *, const FuncSpec *, const char *, SymbolEnv *) {
  FatalInternalError("RecordSpecApplyAll is not available yet");
}

void RecordCopyInit(ExecOutcome *, AssertionList *, const ExprVal *, const Cexpr *,
                    const Nimbratype *, SymbolEnv *) {
  FatalInternalError("RecordCopyInit is not available yet");
}

// The boundary between C and the inline-asm machine.
void InlineAsmInvocationExec(ExecOutcome *, AssertionList *, AsmUnit *, SymbolEnv *,
                             const SourceLocation *) {
  FatalInternalError("InlineAsmInvocationExec is not available yet");
}
