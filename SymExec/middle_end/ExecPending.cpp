// Stand-ins for operations whose modules have not landed (see ExecPending.h).
#include "SymExec/middle_end/ExecPending.h"
#include "SymExec/middle_end/PSExec.h"

#include "common/diag.h"

// The boundary between C and the inline-asm machine.
void InlineAsmInvocationExec(ExecOutcome *, AssertionList *, AsmUnit *, SymbolEnv *,
                             const SourceLocation *) {
  FatalInternalError("InlineAsmInvocationExec is not available yet");
}
