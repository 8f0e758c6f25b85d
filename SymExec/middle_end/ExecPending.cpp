// Stand-ins for operations whose modules have not landed: each stops with
// "<name> is not available yet"; none succeeds quietly.
#include "SymExec/middle_end/PSExec.h"

#include "common/diag.h"

// The boundary between C and the inline-asm machine.
void InlineAsmInvocationExec(ExecOutcome *, AssertionList *, AsmUnit *, SymbolEnv *,
                             const SourceLocation *) {
  FatalInternalError("InlineAsmInvocationExec is not available yet");
}
