// Partial solves: a partial loop invariant, a partial Assert or a
// which-implies step pairs each current branch with a branch of the
// annotation and applies a small specification whose Require and Ensure are
// that branch, so that what the annotation does not mention stays as the
// frame.
#include <cstdio>
#include <cstdlib>

#include "SymExec/SymExec/CexprExecState.h"
#include "SymExec/SymExec/Witness.h"
#include "SymExec/middle_end/SymExecutor.h"
#include "assertions/assertion.h"
#include "assertions/binder.h"
#include "assertions/expr_val.h"
#include "assertions/format_dispatch.h"
#include "assertions/func_spec.h"
#include "common/diag.h"
#include "common/list.h"
#include "common/memory.h"
#include "common/settings.h"
#include "common/trace.h"
#include "frontend/partial_stmt.h"
#include "semantics/env.h"

namespace {

// Even with ExecInfoOutput on, JSON or quiet output suppresses the trace. PartialSolveReplay
// therefore gains no trace from this file in those modes, although it sets ExecInfoOutput to 1.
bool Tracing() { return ExecInfoOutput && !JsonOutput && !QuietOutput; }

int32_t ListLength(const AssertionList *list) {
  int32_t n = 0;
  for (; list != nullptr; list = list->next) n++;
  return n;
}

void TraceState(const Assertion *state, SymbolEnv *env) {
  if (!Tracing()) return;
  TraceBlockOwned("text", AssertionToStr(const_cast<Assertion *>(state), env));
}

char *StateText(const Assertion *state, SymbolEnv *env) {
  return AssertionToStr(const_cast<Assertion *>(state), env);
}

// Require and Ensure both the branch (copied), closed over with.
FuncSpec *BranchSpec(BinderGroup *with, const Assertion *branch) {
  // Two separate copies are needed because InternalSpecNew takes over both lists; sharing one
  // assertion would give it two owners. The branch itself stays the caller's.
  Assertion *require = AssertionDeepCopy(branch);
  Assertion *ensure = AssertionDeepCopy(branch);
  return InternalSpecNew(with, AssertionListPrepend(require, nullptr),
                         AssertionListPrepend(ensure, nullptr), nullptr);
}

// The With group stays empty, so the existentials of the invariant remain existential in both
// Require and Ensure, unlike the generated ones in AssertSpec. InternalSpecNew takes over the
// contents of the local group, so nothing is freed here.
FuncSpec *InvariantSpec(const Assertion *invariant) {
  BinderGroup with;
  BinderGroupInit(&with);
  return BranchSpec(&with, invariant);
}

// Generated existentials of the target become With variables, so the solve
// fixes them; written ones stay existential.
FuncSpec *AssertSpec(const Assertion *target, SymbolEnv *env) {
  // GenExistsToWith removes binders from the assertion it is given, so it works on a copy and
  // target keeps its own. The move has to precede BranchSpec: that copies the branch twice, and a
  // binder still existential then would be bound separately in Require and Ensure instead of once
  // by With.
  Assertion *copy = AssertionDeepCopy(target);
  BinderGroup with;
  BinderGroupInit(&with);
  GenExistsToWith(&with, copy, env);
  FuncSpec *spec = BranchSpec(&with, copy);
  AssertionFree(copy);
  return spec;
}

// An answer with no states is still a record, because null means a failed application to callers.
ExecOutcome *EmptyOutcome() { return ExecOutcomeNew(nullptr, WitnessSetNew()); }

}  // namespace

ExecOutcome *PartialSolveApply(const Assertion *state, const FuncSpec *spec,
                               const StringList *scopes, SymbolEnv *env, int32_t mode) {
  if (Tracing()) TraceHeading(4, "Partial solve spec implies");
  // A failed entailment leaves its source half-solved, so the application gets a copy. Callers
  // depend on this: after a null answer they replay the solve from the same state, and the
  // invariant form also prints it.
  Assertion *caller = AssertionDeepCopy(state);
  FuncSpec *copy = FuncSpecDeepCopy(spec);
  ExprValList *no_args = ExprValListNew();
  SpecApplyResult *applied =
      ApplyFuncSpec(caller, env, nullptr, copy, nullptr, no_args, mode, scopes);
  ExprValListFree(no_args);
  ExecOutcome *outcome = nullptr;
  if (applied == nullptr) {
    AssertionFree(caller);  // a failed application leaves it to us
  } else {
    outcome = ExecOutcomeNew(FuncCallExecValListAssertions(applied->res->outcomes),
                             applied->res->witnesses);
    // The witness set now belongs to outcome; clearing the field keeps SpecApplyResultFree from
    // releasing it as well.
    applied->res->witnesses = nullptr;
    SpecApplyResultFree(applied);
  }
  FuncSpecFree(copy);
  if (Tracing()) TraceLine("Result: %s", outcome != nullptr ? "SUCCESS" : "Fail");
  return outcome;
}

void PartialSolveReplay(const Assertion *state, const FuncSpec *spec, const StringList *scopes,
                        SymbolEnv *env, int32_t mode) {
  // The trace switch is restored afterwards, so a trace that was on stays on.
  int32_t saved = ExecInfoOutput;
  if (saved && Tracing()) TraceHeading(4, "Partial solve failed");
  ExecInfoOutput = 1;
  ExecOutcomeFree(PartialSolveApply(state, spec, scopes, env, mode));
  ExecInfoOutput = saved;
}

ExecOutcome *PartialInvariantSolveOne(const Assertion *state, const Assertion *invariant,
                                      const StringList *scopes, SymbolEnv *env) {
  FuncSpec *spec = InvariantSpec(invariant);
  ExecOutcome *outcome = PartialSolveApply(state, spec, scopes, env, APPLY_MODE_PARTIAL);
  FuncSpecFree(spec);
  return outcome;
}

// Builds the same specification afresh, since PartialInvariantSolveOne freed its own before
// returning null.
void PartialInvariantSolveOneReplay(const Assertion *state, const Assertion *invariant,
                                    const StringList *scopes, SymbolEnv *env) {
  FuncSpec *spec = InvariantSpec(invariant);
  PartialSolveReplay(state, spec, scopes, env, APPLY_MODE_PARTIAL);
  FuncSpecFree(spec);
}

ExecOutcome *PartialAssertSolveOne(const Assertion *state, const Assertion *target,
                                   const StringList *scopes, SymbolEnv *env) {
  FuncSpec *spec = AssertSpec(target, env);
  ExecOutcome *outcome = PartialSolveApply(state, spec, scopes, env, APPLY_MODE_PARTIAL);
  FuncSpecFree(spec);
  return outcome;
}

void PartialAssertSolveOneReplay(const Assertion *state, const Assertion *target,
                                 const StringList *scopes, SymbolEnv *env) {
  FuncSpec *spec = AssertSpec(target, env);
  PartialSolveReplay(state, spec, scopes, env, APPLY_MODE_PARTIAL);
  FuncSpecFree(spec);
}

ExecOutcome *PartialInvariantSolve(const AssertionList *states, const AssertionList *invariant,
                                   const StringList *scopes, SymbolEnv *env) {
  int32_t branches = ListLength(invariant);
  // Either the counts agree and branches pair up by position, or a single invariant branch serves
  // every state. Three states with three branches give three pairs, three states with one branch
  // reuse it three times, and three states with two branches stop here. This check is also what
  // keeps inv non-null inside the loop.
  if (ListLength(states) != branches && branches != 1) {
    FatalSymexecError("The number of now assertions and loop inv pre assertions does not match.");
  }
  ExecOutcome *acc = nullptr;
  const AssertionList *inv = invariant;
  int32_t index = 1;
  for (const AssertionList *n = states; n != nullptr; n = n->next, index++) {
    if (Tracing()) TraceHeading(5, "Partial invariant assertion %d", index);
    TraceState(n->assertion, env);
    ExecOutcome *outcome = PartialInvariantSolveOne(n->assertion, inv->assertion, scopes, env);
    if (outcome == nullptr) {
      // The hints are added before the replay, whose own hints then follow the line announcing the
      // checked results.
      char *left = StateText(n->assertion, env);
      char *right = StateText(inv->assertion, env);
      AddErrorHint("Partial Solve Failed for Partial Invariant\n");
      AddErrorHint("The left is\n%s\n", left);
      AddErrorHint("The right is\n%s\n", right);
      AddErrorHint("Here are the checked results:\n");
      free(left);
      free(right);
      PartialInvariantSolveOneReplay(n->assertion, inv->assertion, scopes, env);
      if (n->next != nullptr) AddErrorHint("The remaining assertions have not been checked.\n");
      FatalSymexecError("Partial Solve Invariant Error");
    }
    // On the first round acc is null and the outcome itself becomes the accumulator; afterwards
    // states are appended in input order and witness sets merged. outcome must not be used past
    // this point.
    acc = ExecOutcomeMerge(acc, outcome);
    if (branches != 1) inv = inv->next;
  }
  if (Tracing()) TraceLine("Partial Solve Invariant Done");
  return acc != nullptr ? acc : EmptyOutcome();
}

ExecOutcome *PartialAssertSolve(const AssertionList *states, const AssertionList *target,
                                const StringList *scopes, SymbolEnv *env) {
  int32_t branches = ListLength(target);
  // The pairing rule of PartialInvariantSolve applies here too, so t stays non-null while states
  // remain.
  if (ListLength(states) != branches && branches != 1) {
    FatalSymexecError("The number of now assertions and partial assertions does not match. ");
  }
  ExecOutcome *acc = nullptr;
  const AssertionList *t = target;
  int32_t index = 1;
  for (const AssertionList *n = states; n != nullptr; n = n->next, index++) {
    if (Tracing()) TraceHeading(5, "Partial assertion %d", index);
    TraceState(n->assertion, env);
    ExecOutcome *outcome = PartialAssertSolveOne(n->assertion, t->assertion, scopes, env);
    if (outcome == nullptr) {
      AddErrorHint("Partial Solve Failed for Partial Assertion%s", "\n");
      AddErrorHint("Here are the checked results:%s", "\n");
      PartialAssertSolveOneReplay(n->assertion, t->assertion, scopes, env);
      if (n->next != nullptr) AddErrorHint("The remaining assertions have not been checked.%s", "\n");
      FatalSymexecError("Finish Printing Partial Solve Assertion Error");
    }
    acc = ExecOutcomeMerge(acc, outcome);
    if (branches != 1) t = t->next;
  }
  if (Tracing()) TraceLine("Partial Solve Assert Done");
  return acc != nullptr ? acc : EmptyOutcome();
}

void GenExistsToWith(BinderGroup *out, Assertion *assertion, SymbolEnv *env) {
  IdList *moved = nullptr;
  // Collecting and removing are separate passes, because removing while indexing would shift later
  // binders down and skip one. For a, g1, b, g2 with g1 and g2 generated, out receives g1 then g2,
  // moved holds g2 then g1, and a and b remain.
  for (size_t i = 0; i < BinderGroupSize(&assertion->exist_list); i++) {
    BinderDecl *decl = BinderGroupAt(&assertion->exist_list, i);
    LogicVar *var = EnvFindLogicVarById(decl->id, env);
    // An id unknown to the environment is left in place, like a written existential.
    if (var == nullptr || var->category != LOGIC_GEN_EXISTS) continue;
    BinderGroupAddCopy(out, decl);
    moved = IdListCons(static_cast<uint32_t>(decl->id), moved);
  }
  for (IdList *n = moved; n != nullptr; n = n->next) {
    BinderGroupRemoveById(&assertion->exist_list, static_cast<int32_t>(n->id));
  }
  IdListFree(moved);
}

ExecOutcome *WhichImpliesPartialSolve(const AssertionList *states, const FuncSpec *specs,
                                      const StringList *scopes, const StringList *selectors,
                                      const StringList *names, SymbolEnv *env) {
  int32_t spec_count = 0;
  for (const FuncSpec *f = specs; f != nullptr; f = f->next) spec_count++;
  int32_t selected = 0;
  for (const AssertionList *n = states; n != nullptr; n = n->next) {
    // Only states whose branch name gives a positive selector index take part; their count, not
    // the length of states, has to match the specifications. With four states, two of them
    // selected, two specifications fit, and so does one, which is then reused.
    if (InvCaseSelectorIndex(n->assertion->branch_name, selectors) > 0) selected++;
  }
  if (selected != spec_count && spec_count != 1) {
    FatalSymexecError(
        "The number of now assertions and which implies pre assertions does not match.");
  }
  int32_t selector_count = StringListLength(selectors);
  int32_t name_count = StringListLength(names);
  ExecOutcome *acc = nullptr;
  const FuncSpec *spec = specs;
  int32_t index = 0;
  for (const AssertionList *n = states; n != nullptr; n = n->next) {
    int32_t position = InvCaseSelectorIndex(n->assertion->branch_name, selectors);
    if (position <= 0) {
      // An unselected state passes through as a copy with no witnesses, keeping its place in the
      // result. The continue skips the advance of spec and index, so the next selected state still
      // gets the next unused specification.
      acc = ExecOutcomeMerge(
          acc, ExecOutcomeNew(AssertionListPrepend(AssertionDeepCopy(n->assertion), nullptr),
                              WitnessSetNew()));
      continue;
    }
    index++;
    if (Tracing()) TraceHeading(5, "Which Implies assertion %d", index);
    TraceState(n->assertion, env);
    ExecOutcome *outcome = PartialSolveApply(n->assertion, spec, scopes, env,
                                             APPLY_MODE_WHICH_IMPLIES);
    if (Tracing()) TraceLine("Assertion %d result: %s", index, outcome != nullptr ? "SUCCESS" : "Fail");
    if (outcome == nullptr) {
      AddErrorHint("Partial Solve Failed for Partial Implies%s", "\n");
      AddErrorHint("Here are the checked results:%s", "\n");
      PartialSolveReplay(n->assertion, spec, scopes, env, APPLY_MODE_WHICH_IMPLIES);
      if (n->next != nullptr) AddErrorHint("The remaining assertions have not been checked.%s", "\n");
      FatalSymexecError("Finish Printing Partial Solve Which Implies Error");
    }
    if (names != nullptr) {
      // With two or more selectors the names are split evenly into one run per selector. Six names
      // and two selectors give runs of three, so position 2 starts at offset 3, the fourth name.
      // With fewer selectors, position 1 starts at offset 0.
      int32_t start = selector_count >= 2 ? (position - 1) * (name_count / selector_count)
                                          : position - 1;
      const StringListNode *name = names->head;
      for (int32_t k = 0; k < start && name != nullptr; k++) name = name->next;
      for (AssertionList *s = outcome->states; s != nullptr && name != nullptr;
           s = s->next, name = name->next) {
        // The outcome owns its states, so the old name is freed and the new one duplicated; names
        // stays the caller's. Renaming ends with the shorter of the two lists, and states beyond
        // it keep the names they had.
        free(s->assertion->branch_name);
        s->assertion->branch_name = xstrdup(name->str);
      }
    }
    acc = ExecOutcomeMerge(acc, outcome);
    if (spec_count != 1) spec = spec->next;
  }
  if (Tracing()) TraceLine("Partial Solve Which Implies Done");
  return acc != nullptr ? acc : EmptyOutcome();
}
