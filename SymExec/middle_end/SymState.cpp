// Symbolic states and execution-state scope frames.
#include "SymExec/middle_end/SymState.h"

#include <cstdio>
#include <cstdlib>

#include "SymExec/Paras.h"
#include "SymExec/SymExec/CexprExecState.h"
#include "SymExec/Trans/Cexpr.h"
#include "SymExec/VerifyReport.h"
#include "assertions/assertion.h"
#include "assertions/basic_format.h"
#include "assertions/format_dispatch.h"
#include "assertions/inner_format.h"
#include "assertions/state_list.h"
#include "common/diag.h"
#include "common/list.h"
#include "common/memory.h"
#include "frontend/stmt_tree.h"
#include "semantics/env.h"

namespace {
// Ids start at 1 and are handed out by ExecStateScopeInit alone, so frames set up there differ in
// id until SymStateReset starts the count again. Frames made by ExecStateScopeListCopy keep the id
// of their source.
int32_t next_scope_id = 1;

// kind must match what list really points to. The pointer is stored untyped and read back as
// normal or with_val, and copy, free and print pick the type from kind alone.
SymState *NewState(SymStateKind kind, void *list) {
  SymState *state = static_cast<SymState *>(xmalloc(sizeof(SymState)));
  state->t = kind;
  state->list = list;
  return state;
}

// ReturnStateToStr and PrintReturnStateByFormat show, in most formats, a
// state together with every later one of its list; a detached view of the
// node keeps each state shown once.
ReturnStateList Detached(const ReturnStateList *state) {
  ReturnStateList one = *state;
  one.next = nullptr;
  return one;
}

// The witnesses go to the report's current function entry. Without one they
// would be dropped and the report would call obligations never checked
// proved, so the run stops instead.
void HandWitnessesToReport(WitnessSet *witnesses, SymbolEnv *env) {
  FunctionVCEntry *entry = VerifyReportCurrentEntry(VerifyReportCurrent());
  if (entry == nullptr)
    FatalInternalError("ExecScopeLeave: the verification report has no function entry");
  FunctionVCEntrySetWitnesses(entry, witnesses, env);
}

}  // namespace

SymState *SymStateEmpty() { return nullptr; }

// A null state and a state without a list are equally empty. A WITH_VAL state holding a group
// whose states are null still counts as non-empty, since the group itself is not inspected.
bool SymStateIsEmpty(const SymState *state) { return state == nullptr || state->list == nullptr; }

SymState *SymStateNewNormal(AssertionList *list) { return NewState(NORMAL, list); }

SymState *SymStateNewWithVal(ReturnGroupList *groups) { return NewState(WITH_VAL, groups); }

// Turns the state into WITH_VAL in place. The previous list is overwritten without being freed, so
// a caller must have taken or released it beforehand.
void SymStateSetWithVal(SymState *state, ReturnGroupList *groups) {
  ORVO_CHECK_AT("SymExec/middle_end/SymState", state != nullptr);
  state->t = WITH_VAL;
  state->with_val = groups;
}

SymState *SymStateCopy(const SymState *state) {
  if (state == nullptr) return nullptr;
  switch (state->t) {
    case NORMAL:
      return NewState(NORMAL, AssertionListDeepCopy(state->normal));
    case WITH_VAL:
      return NewState(WITH_VAL, ReturnGroupListDeepCopy(state->with_val));
  }
  FatalInternalError("SymStateCopy: unknown state kind %u", static_cast<unsigned>(state->t));
}

void SymStateFree(SymState *state) {
  if (state == nullptr) return;
  switch (state->t) {
    case NORMAL:
      AssertionListFree(state->normal);
      free(state);
      return;
    case WITH_VAL:
      ReturnGroupListFree(state->with_val);
      free(state);
      return;
  }
  FatalInternalError("SymStateFree: unknown state kind %u", static_cast<unsigned>(state->t));
}

// The text is the caller's to free. A null state has its own wording, while a WITH_VAL state
// without groups gives an empty string.
char *SymStateToString(const SymState *state, SymbolEnv *env) {
  if (state == nullptr) return xstrdup("Empty SymState\n");
  switch (state->t) {
    case NORMAL: {
      char *text = AssertionListToStr(state->normal, env);
      return text != nullptr ? text : xstrdup("");
    }
    case WITH_VAL: {
      StrBuf buf = StrBufNew();
      if (state->with_val != nullptr) {
        for (const ReturnStateList *s = state->with_val->states; s != nullptr; s = s->next) {
          ReturnStateList one = Detached(s);
          char *text = ReturnStateToStr(&one, env);
          if (text != nullptr) StrBufAppend(&buf, text);
          free(text);
        }
      }
      return StrBufDetach(&buf);
    }
  }
  FatalInternalError("SymStateToString: unknown state kind %u", static_cast<unsigned>(state->t));
}

void SymStatePrint(const SymState *state, SymbolEnv *env) {
  if (state == nullptr) {
    printf("Empty SymState\n");
    return;
  }
  switch (state->t) {
    case NORMAL:
      PrintAssertionListByFormat(state->normal, env);
      return;
    case WITH_VAL:
      if (state->with_val == nullptr) return;
      for (const ReturnStateList *s = state->with_val->states; s != nullptr; s = s->next) {
        ReturnStateList one = Detached(s);
        PrintReturnStateByFormat(&one, env);
      }
      return;
  }
  FatalInternalError("SymStatePrint: unknown state kind %u", static_cast<unsigned>(state->t));
}

void AsrtTuplePrint(const AsrtTuple *tuple, SymbolEnv *env) {
  switch (AssertionFormat) {
    case 1:
      PrintAsrtTupleInner(tuple, env);
      return;
    case 3:
      PrintAsrtTupleBasic(tuple, env);
      return;
    default:
      return;
  }
}

void CexprExecStateSetRelease(CexprExecStateSet *set) {
  if (set != nullptr) CexprExecStateSetFree(set);
}

IdList *ExecStateScopeInit(ExecStateScope *frame) {
  // Stops one short of the limit, so the increment below cannot overflow: the last id handed out
  // is INT32_MAX - 1.
  if (next_scope_id == INT32_MAX) FatalInternalError("ExecStateScopeInit: out of scope ids");
  frame->scope_id = next_scope_id++;
  frame->locals = nullptr;
  frame->givens = nullptr;
  frame->next = nullptr;
  return frame->givens;
}

// Copies the links but shares the entries, so a copy is released with CVarEntryListShellFree. slot
// addresses the link to fill next, which keeps the order without walking to the tail.
CVarEntryList *CVarEntryListCopy(const CVarEntryList *list) {
  CVarEntryList *head = nullptr;
  CVarEntryList **slot = &head;
  for (; list != nullptr; list = list->next) {
    *slot = CVarEntryListCons(list->entry, nullptr);
    slot = &(*slot)->next;
  }
  return head;
}

// Copies the first n frames, or the whole chain when n is negative: for a chain of three, n = 2
// gives the two front frames, n = 0 gives null and n = 7 gives all three. Locals share their
// entries with the source while givens lists are duplicated, which is what ExecStateScopeListFree
// expects.
ExecStateScope *ExecStateScopeListCopy(const ExecStateScope *chain, int32_t n) {
  ExecStateScope *head = nullptr;
  ExecStateScope **slot = &head;
  for (int32_t i = 0; chain != nullptr && (n < 0 || i < n); ++i, chain = chain->next) {
    ExecStateScope *frame = static_cast<ExecStateScope *>(xmalloc(sizeof(ExecStateScope)));
    frame->scope_id = chain->scope_id;
    frame->locals = CVarEntryListCopy(chain->locals);
    frame->givens = IdListCopy(chain->givens);
    frame->next = nullptr;
    *slot = frame;
    slot = &frame->next;
  }
  return head;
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

ExecStateScope *ExecScopeEnter(void *p, void **out, SymbolEnv *env) {
  ExecStateScope *previous = EnvExecStateScopePush(env);
  if (out != nullptr) *out = p;
  return previous;
}

void ExecScopeLeave(SymbolEnv *env, WitnessSet **witnesses) {
  // Only JSON output sends witnesses to the report, and a run with no current function entry then
  // stops here, before the scope is popped. In other modes the set is left untouched.
  if (JsonOutput) HandWitnessesToReport(witnesses != nullptr ? *witnesses : nullptr, env);
  EnvExecStateScopePop(env);
}

void SymStateReset() { next_scope_id = 1; }

namespace {

// Gives the address of the link, not its value, so the holder can both follow the chain and
// replace the link. frame must not be null.
ExecStateScope **ExecStateScopeNextLink(ExecStateScope *frame) { return &frame->next; }

// Goto nodes of the statement tree hold states and scope snapshots; the tree
// reaches them through these operations.
bool InstallTreeStateOps() {
  PSTreeStateOps ops{SymStateIsEmpty, SymStateFree, ExecStateScopeListFree, ExecStateScopeNextLink};
  PSTreeSetStateOps(&ops);
  return true;
}

// Its initialiser runs the registration during static initialisation, without a call from
// elsewhere; the value itself is never read.
[[maybe_unused]] const bool kTreeStateOpsInstalled = InstallTreeStateOps();

}  // namespace
