// Symbolic states and execution-state scope frames (the parts that the
// front end and the symbol environment use).
#include "SymExec/middle_end/SymState.h"

#include <cstdlib>

#include "SymExec/Trans/Cexpr.h"
#include "common/diag.h"
#include "common/list.h"

namespace {
int32_t next_scope_id = 1;
}  // namespace

SymState *SymStateEmpty() { return nullptr; }

bool SymStateIsEmpty(const SymState *state) { return state == nullptr || state->list == nullptr; }

void SymStateFree(SymState *state) {
  if (state == nullptr) return;
  // An empty list needs no release; a non-empty one needs the assertion
  // module's list release, which has not landed.
  if (state->list != nullptr) {
    FatalInternalError("SymStateFree: releasing assertion lists is not available yet");
  }
  free(state);
}

IdList *ExecStateScopeInit(ExecStateScope *frame) {
  if (next_scope_id == INT32_MAX) FatalInternalError("ExecStateScopeInit: out of scope ids");
  frame->scope_id = next_scope_id++;
  frame->locals = nullptr;
  frame->givens = nullptr;
  frame->next = nullptr;
  return frame->givens;
}

void ExecStateScopeListFree(ExecStateScope *chain) {
  while (chain != nullptr) {
    ExecStateScope *next = chain->next;
    CVarEntryListShellFree(chain->locals);  // the entries are shared, not owned
    IdListFree(chain->givens);
    free(chain);
    chain = next;
  }
}
