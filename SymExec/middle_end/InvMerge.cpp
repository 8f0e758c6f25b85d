// Merging arriving branches into loop-invariant and Assert cases.
#include "SymExec/middle_end/InvMerge.h"

#include <cstdlib>
#include <cstring>
#include <vector>

#include "SymExec/SymExec/AutoVcReport.h"
#include "SymExec/SymExec/InlineAsmAssertion.h"
#include "SymExec/SymExec/Witness.h"
#include "SymExec/middle_end/SymExecutor.h"
#include "assertions/assertion.h"
#include "assertions/binder.h"
#include "assertions/format_dispatch.h"
#include "assertions/nameless.h"
#include "assertions/prop.h"
#include "assertions/state_list.h"
#include "common/diag.h"
#include "common/list.h"
#include "common/memory.h"
#include "common/settings.h"
#include "common/trace.h"
#include "compiler/logic_type.h"
#include "frontend/partial_stmt.h"
#include "semantics/env.h"
#include "semantics/func_specs.h"
#include "semantics/stmt_check.h"

namespace {

// Folds the symbolic states that reach a loop invariant or an Assert into the cases of that
// annotation. Branches are renamed to the case they are directed to and grouped by name, and each
// group goes to the first case that accepts it. The first group to reach a case builds its states
// from the annotation and keeps them in the case's states list; a later group that finds them
// there only adds an entailment witness. That list is the shared memory between calls, so passing
// the same cases again merges into what is already built. Partial annotations are first completed
// by solving them against the arriving states. The selection functions split a branch list by name
// and put it back together from recorded positions.
bool Tracing() { return ExecInfoOutput && !JsonOutput && !QuietOutput; }

// Returns before the states are rendered, so the string is built only when tracing is on.
void TraceStates(AssertionList *list, SymbolEnv *env) {
  if (!Tracing()) return;
  TraceBlockOwned("text", AssertionListToStr(list, env));
}

int32_t Length(const AssertionList *list) {
  int32_t n = 0;
  for (; list != nullptr; list = list->next) n++;
  return n;
}

// Null equals only null: a missing name differs from an empty string.
bool SameName(const char *a, const char *b) {
  if (a == nullptr || b == nullptr) return a == b;
  return strcmp(a, b) == 0;
}

// The name a branch goes by when a case is looked up for it.
const char *DirectedName(const Assertion *a) {
  return a->next_branch_name != nullptr ? a->next_branch_name : a->branch_name;
}

void SetSpecName(Assertion *a, const char *name) {
  // A null name ends the run, so states built for a case need arrivals that carry a specification
  // name.
  if (name == nullptr) {
    FatalInternalError("cannot clear a symbolic state's specification name");
  }
  free(a->spec_name);
  a->spec_name = xstrdup(name);
}

// Judges a whole group by one of its states, f. The branch selectors and the specification name
// must both agree before the case name is looked at.
bool CaseAccepts(const InvCase *c, const Assertion *f, int32_t mode) {
  if (InvCaseSelectorIndex(f->branch_name, c->branch_selectors) == 0) return false;
  if (c->spec_name != nullptr && !SameName(c->spec_name, f->spec_name)) return false;
  // For a named case this test decides alone. An unnamed loop case refuses a branch with an
  // explicit direction, because that branch asked for a case by name; an unnamed Assert case takes
  // it.
  if (c->case_name != nullptr) return InvCaseNameMatches(DirectedName(f), c->case_name);
  return mode == INV_MERGE_ASSERT || f->next_branch_name == nullptr;
}

// An Assert's merged group answers to the arriving group's name.
bool GroupNameMatches(const char *merged, const char *arriving) {
  if (merged == nullptr && arriving == nullptr) return true;
  if (merged == nullptr) return false;
  // "all" accepts even a null arriving name, so it is tested first. "unnamed" accepts a null name,
  // but a null merged name does not accept "unnamed".
  if (strcmp(merged, "all") == 0) return true;
  if (arriving == nullptr) return strcmp(merged, "unnamed") == 0;
  return strcmp(merged, arriving) == 0;
}

BranchGroup *TakenGroup(InvCase *c, const char *name, int32_t mode) {
  for (BranchGroupList *g = c->states; g != nullptr; g = g->next) {
    // A loop case has one set of states for whoever arrives, so its first group is returned
    // whatever its name. An Assert case can hold several groups, one of which must answer to the
    // arriving name.
    if (mode == INV_MERGE_LOOP || GroupNameMatches(g->group->name, name)) return g->group;
  }
  return nullptr;
}

// Returns a new list in either case, so the annotation's own scopes are not handed away. A null or
// empty list falls back to the single scope "core".
StringList *ScopesOrCore(const StringList *by) {
  if (by != nullptr && by->head != nullptr) return StringListCopy(by);
  return StringListAppend(xstrdup("core"), StringListNew());
}

using SolveOne = ExecOutcome *(*)(const Assertion *state, const Assertion *target,
                                  const StringList *scopes, SymbolEnv *env);

// Each branch against its target (all against the only one when there is
// one). A pair that does not solve ends the run with failure, the pair
// shown in the hints.
ExecOutcome *SolvePairs(const AssertionList *branches, const AssertionList *targets,
                        const StringList *scopes, SymbolEnv *env, SolveOne solve,
                        const char *mismatch, const char *failure) {
  int32_t count = Length(targets);
  // Three branches with three targets are solved pair by pair, three with one target all use that
  // target, and three with two targets end the run.
  if (Length(branches) != count && count != 1) FatalSymexecError("%s", mismatch);
  ExecOutcome *acc = ExecOutcomeNew(nullptr, nullptr);
  const AssertionList *t = targets;
  for (const AssertionList *b = branches; b != nullptr; b = b->next) {
    ExecOutcome *one = solve(b->assertion, t->assertion, scopes, env);
    if (one == nullptr) {
      char *left = AssertionToStr(b->assertion, env);
      char *right = AssertionToStr(t->assertion, env);
      AddErrorHint("The left is\n%s\n", left);
      AddErrorHint("The right is\n%s\n", right);
      free(left);
      free(right);
      FatalSymexecError("%s", failure);
    }
    acc = ExecOutcomeMerge(acc, one);
    // With a single target t stays put, so every branch meets the same one.
    if (count != 1) t = t->next;
  }
  return acc;
}

}  // namespace

// ---- Merging -------------------------------------------------------------------------------

AssertionList *MergeIntoInvariantCases(const AssertionList *branches, InvCase *cases, int32_t mode,
                                       WitnessSet *witnesses, SymbolEnv *env,
                                       AssertionList **unmatched) {
  AssertionList *result = nullptr;
  if (unmatched != nullptr) *unmatched = nullptr;
  // The renaming below works on a copy, since the caller's branches are read only and keep their
  // own names.
  AssertionList *named = AssertionListDeepCopy(branches);
  for (AssertionList *n = named; n != nullptr; n = n->next) {
    // The direction becomes the branch name before grouping, so branches with different names but
    // the same destination land in one group: "then" and "else" both directed to "exit" form the
    // group "exit".
    if (n->assertion->next_branch_name != nullptr) {
      AssertionSetBranchName(n->assertion, n->assertion->next_branch_name);
    }
  }
  BranchGroupList *groups = AssertionListGroupByBranch(named);
  AssertionListFree(named);
  for (BranchGroupList *gl = groups; gl != nullptr; gl = gl->next) {
    BranchGroup *g = gl->group;
    AssertionList *b = g->list;
    if (b == nullptr) continue;
    // The first state stands for the group when a case is looked up, which is why empty groups are
    // skipped above.
    const Assertion *f = b->assertion;
    // Cases are tried in list order and the first that accepts wins, so reordering them can change
    // where a group goes.
    InvCase *c = cases;
    while (c != nullptr && !CaseAccepts(c, f, mode)) c = c->next;
    if (c == nullptr) {
      // Without a list for leftovers, a group that fits no case is an error. Leftovers are handed
      // back as copies, because the groups are freed at the end, and they carry the rewritten
      // branch name.
      if (unmatched == nullptr) {
        FatalSymexecError("Branch with which exited is not found in invariant %s",
                          f->next_branch_name != nullptr ? f->next_branch_name : "unnamed");
      }
      *unmatched = AssertionListConcat(*unmatched, AssertionListDeepCopy(b));
      continue;
    }
    // Ends the run if the group mixes states of different function specifications, before any of
    // them is merged.
    const char *spec = CommonSpecNameOf(b);
    BranchGroup *taken = c->states != nullptr ? TakenGroup(c, g->name, mode) : nullptr;
    // A case that already has fitting states is not built again and adds nothing to the result. A
    // call whose groups all land on such states returns null, which leaves no new states to
    // execute.
    if (taken != nullptr) {
      const char *merged_spec = nullptr;
      AssertionListCommonSpecName(taken->list, &merged_spec);
      if (!SameName(merged_spec, spec)) {
        FatalSymexecError("cannot merge states from different function specifications");
      }
    } else {
      // The first arrival builds the case: the annotation is lowered against these states, then
      // completed if it is a plain one. Here first is what the arrivals must entail and second is
      // what execution continues from.
      AssertionList *lowered = CheckAssertionAnnot(c->assertion, b, env);
      // Inside a template the annotation names operands only: the C
      // resources the machine state holds beyond it are its frame.
      if (env->asm_invocation != nullptr) {
        AsmAnnotationFrameInfer(lowered, b, static_cast<AsmInvocation *>(env->asm_invocation),
                                c->by_names, env);
      }
      AssertionList *first = nullptr;
      AssertionList *second = nullptr;
      if (!c->plain) {
        // first takes lowered over here, while the two plain paths below build new lists and free
        // lowered themselves.
        first = lowered;
        // After an Assert, execution goes on with the same existentials. A loop continues from
        // renamed ones, so that the variables of the state being iterated are not confused with
        // those of the entailment target.
        second = mode == INV_MERGE_ASSERT ? AssertionListDeepCopy(first)
                                          : FreshenExistentials(first, nullptr, env);
      } else if (mode == INV_MERGE_ASSERT) {
        // The solver functions consume the branches they get, so they receive a copy; b is still
        // needed for the binders and the witness.
        first = PartialAssertAdopt(AssertionListDeepCopy(b), lowered, c->by_names, env);
        second = AssertionListDeepCopy(first);
        AssertionListFree(lowered);
      } else {
        AssertionListPair *pair =
            PartialInvariantAdopt(AssertionListDeepCopy(b), lowered, c->by_names, env);
        first = pair->first;
        second = pair->second;
        // The two lists live on in first and second, so they are detached before the pair is
        // freed.
        pair->first = nullptr;
        pair->second = nullptr;
        AssertionListPairFree(pair);
        AssertionListFree(lowered);
      }
      // A plain case carries binders from the state at the same position, so its completed states
      // must match the arrivals in number and order. Any other case gives each of its states the
      // binders of all arrivals.
      BinderCarry(b, first, c->plain);
      BinderCarry(b, second, c->plain);
      // The case's own name wins; an unnamed case passes on the name of the group that built it.
      const char *name = c->case_name != nullptr ? c->case_name : g->name;
      for (AssertionList *s : {first, second}) {
        for (AssertionList *n = s; n != nullptr; n = n->next) {
          AssertionSetBranchName(n->assertion, name);
          SetSpecName(n->assertion, spec);
        }
      }
      // The group is filed under the arriving name, not the case name, because an Assert looks it
      // up by the arriving name later. It stores a copy, as first is still tested and then freed
      // below.
      c->states = BranchGroupListAppend(BranchGroupNew(g->name, AssertionListDeepCopy(first)),
                                        c->states);
      // The last group of the case is the one just made.
      BranchGroupList *last = c->states;
      while (last->next != nullptr) last = last->next;
      taken = last->group;
      // A lone false state is unreachable, so nothing continues from it. It still stays in the
      // case, and the arrivals still have to entail it.
      if (!AssertionListIsSingleFalse(first)) {
        result = AssertionListConcat(result, AssertionListDeepCopy(second));
      }
      AssertionListFree(first);
      AssertionListFree(second);
    }
    // Runs for both new and already built states: every group that found a case leaves a record
    // that its states entail that case's states.
    witnesses->entail = EntailWitAdd(b, taken->list, ScopesOrCore(c->by_names), env,
                                     witnesses->entail, 1);
  }
  BranchGroupListFree(groups);
  return result;
}

AssertionList *MergeInvariantCases(const AssertionList *branches, InvCase *cases,
                                   WitnessSet *witnesses, SymbolEnv *env) {
  // The null last argument makes a branch that fits no case end the run.
  return MergeIntoInvariantCases(branches, cases, INV_MERGE_LOOP, witnesses, env, nullptr);
}

AssertionListPair *MergeInvariantCasesPair(const AssertionList *branches, InvCase *cases,
                                           WitnessSet *witnesses, SymbolEnv *env) {
  AssertionList *unmatched = nullptr;
  AssertionList *next =
      MergeIntoInvariantCases(branches, cases, INV_MERGE_LOOP, witnesses, env, &unmatched);
  // The first list holds the states to continue with, the second the branches that no case
  // accepted.
  return AssertionListPairNew(next, unmatched);
}

AssertionList *MergeAssertCases(const AssertionList *branches, InvCase *cases,
                                WitnessSet *witnesses, SymbolEnv *env) {
  // Each arriving branch must fit a case here too, since there is no list for leftovers.
  return MergeIntoInvariantCases(branches, cases, INV_MERGE_ASSERT, witnesses, env, nullptr);
}

AssertionList *MergeInvariantCasesAssigned(AssertionList *branches, InvCase *cases,
                                           const ParsedCaseTransition *transitions,
                                           WitnessSet *witnesses, SymbolEnv *env) {
  // Directions must be set before merging, because the merge reads them for its grouping. They are
  // written into the caller's own branches and stay there.
  InvCaseAssign(branches, transitions);
  return MergeInvariantCases(branches, cases, witnesses, env);
}

AssertionListPair *MergeInvariantCasesAssignedPair(AssertionList *branches, InvCase *cases,
                                                   const ParsedCaseTransition *transitions,
                                                   WitnessSet *witnesses, SymbolEnv *env) {
  InvCaseAssign(branches, transitions);
  return MergeInvariantCasesPair(branches, cases, witnesses, env);
}

void InvCaseAssign(AssertionList *branches, const ParsedCaseTransition *transitions) {
  for (AssertionList *n = branches; n != nullptr; n = n->next) {
    Assertion *a = n->assertion;
    // A direction set earlier is kept, so the transitions apply only to branches that have none.
    if (a == nullptr || a->next_branch_name != nullptr) continue;
    const ParsedCaseTransition *found = nullptr;
    for (const ParsedCaseTransition *t = transitions; t != nullptr; t = t->next) {
      if (InvCaseSelectorIndex(a->branch_name, t->sources) == 0) continue;
      // The search goes on after a hit to detect a second one. Two matching transitions end the
      // run even when both name the same target.
      if (found != nullptr) {
        FatalSymexecError("Branch %s is directed to multiple invariant cases: %s and %s",
                          a->branch_name != nullptr ? a->branch_name : "unnamed", found->target,
                          t->target);
      }
      found = t;
    }
    // A branch without a matching transition stays undirected and is later looked up by its own
    // name.
    if (found != nullptr) a->next_branch_name = xstrdup(found->target);
  }
}

// ---- Partial cases -----------------------------------------------------------------------

AssertionListPair *PartialInvariantAdopt(AssertionList *branches, const AssertionList *targets,
                                         const StringList *scopes, SymbolEnv *env) {
  // Collects the existentials the arrivals already bind. This has to happen before the branches
  // are freed, and it tells the variables introduced by solving apart from those that were there
  // before.
  IdList *keep = nullptr;
  for (AssertionList *n = branches; n != nullptr; n = n->next) {
    IdList *ids = BinderGroupIdList(&n->assertion->exist_list);
    keep = IdListUnion(keep, ids);
  }
  ExecOutcome *solved = SolvePairs(branches, targets, scopes, env, PartialInvariantSolveOne,
                                   "The number of now assertions and loop inv pre assertions does "
                                   "not match.",
                                   "loop invariant cannot be completed from the current symbolic "
                                   "state. Check that every reachable branch supplies the resources "
                                   "and pure facts required by this invariant annotation.");
  AssertionListFree(branches);
  // The states are taken out of the outcome first, so that freeing the outcome leaves them alone.
  AssertionList *states = solved->states;
  solved->states = nullptr;
  ExecOutcomeFree(solved);  // its witnesses: the entailment from the arrivals states the same
  // Only existentials that solving introduced are renamed. If the arrivals bind 3 and a solved
  // state binds 3 and 7, the fresh copy keeps 3 and gets a new variable in place of 7.
  AssertionList *fresh = FreshenExistentials(states, keep, env);
  for (AssertionList *n = fresh; n != nullptr; n = n->next) {
    for (size_t i = 0; i < BinderGroupSize(&n->assertion->exist_list); i++) {
      int32_t id = BinderGroupAt(&n->assertion->exist_list, i)->id;
      // The origin is noted only for the new variables; kept ones come from the arriving states,
      // not from this invariant.
      if (!IdListMember(static_cast<uint32_t>(id), keep)) {
        ExistOriginNote(id, "loop-invariant existential");
      }
    }
  }
  IdListFree(keep);
  if (Tracing()) {
    TraceHeading(4, "Partial solved invariant");
    TraceStates(fresh, env);
  }
  // states keeps the solved ids and serves as the entailment target; fresh is what the loop
  // continues from.
  return AssertionListPairNew(states, fresh);
}

AssertionList *PartialAssertAdopt(AssertionList *branches, const AssertionList *targets,
                                  const StringList *scopes, SymbolEnv *env) {
  // Works like the loop version but renames nothing, so a single list is enough: the solved states
  // are both the target and the point to continue from. The branches are consumed.
  ExecOutcome *solved = SolvePairs(branches, targets, scopes, env, PartialAssertSolveOne,
                                   "The number of now assertions and partial assertions does not "
                                   "match. ",
                                   "assertion annotation cannot be derived from the current symbolic "
                                   "state. Check missing heap resources, branch names, and "
                                   "existential variables in the Assert.");
  AssertionListFree(branches);
  AssertionList *states = solved->states;
  solved->states = nullptr;
  ExecOutcomeFree(solved);
  if (Tracing()) {
    TraceHeading(4, "Partial solved assertion");
    TraceStates(states, env);
  }
  return states;
}

AssertionList *FreshenExistentials(const AssertionList *branches, const IdList *keep,
                                   SymbolEnv *env) {
  AssertionList *out = nullptr;
  for (const AssertionList *n = branches; n != nullptr; n = n->next) {
    Assertion *a = n->assertion;
    // A state that still has closed existential binders is copied unchanged.
    if (ClosedBinderListSize(&a->closed_exists) > 0) {
      out = AssertionListAppend(AssertionDeepCopy(a), out);
      continue;
    }
    size_t e = BinderGroupSize(&a->exist_list);
    // The extra element keeps data() pointing at real storage when the state has no existentials.
    std::vector<int32_t> old_ids(e + 1), new_ids(e + 1);
    for (size_t j = 0; j < e; j++) {
      BinderDecl *decl = BinderGroupAt(&a->exist_list, j);
      old_ids[j] = decl->id;
      // Kept variables map to themselves. With existentials 4 and 9 and a keep list of 4, old_ids
      // is {4, 9} and new_ids might be {4, 12}.
      if (IdListMember(static_cast<uint32_t>(decl->id), keep)) {
        new_ids[j] = decl->id;
        continue;
      }
      LogicVar *var = EnvNewLogicVar(LOGIC_GEN_EXISTS, decl->name, env);
      LogicVarTypeSetMono(var, CoreTypeRetain(decl->type));
      new_ids[j] = var->id;
    }
    // Renames by closing the binders, copying the closed state, and opening each side with its own
    // ids. The input is changed for a moment, so it must be reopened with old_ids or the caller
    // would be left with a closed state. The ids are matched by position, so both arrays follow
    // the order of exist_list.
    AsrtCloseTermBinders(a);
    Assertion *copy = AssertionDeepCopy(a);
    AsrtOpenTermBinders(a, old_ids.data());
    AsrtOpenTermBinders(copy, new_ids.data());
    out = AssertionListAppend(copy, out);
  }
  return out;
}

void BinderCarry(const AssertionList *arriving, AssertionList *targets, int32_t pairwise) {
  if (pairwise) {
    // The lengths are checked first because the loop below steps both lists together and tests
    // only the targets for their end.
    if (Length(arriving) != Length(targets)) {
      FatalSymexecError("Mismatched assertion list lengths between pre and inv");
    }
    const AssertionList *a = arriving;
    for (AssertionList *t = targets; t != nullptr; t = t->next, a = a->next) {
      BinderGroupMerge(&t->assertion->context_binders, &a->assertion->context_binders);
      BinderGroupMerge(&t->assertion->given_vars, &a->assertion->given_vars);
    }
    return;
  }
  // No target belongs to one particular arrival here, so the binders of all arrivals are gathered
  // first and the whole collection is merged into every target.
  BinderGroup context;
  BinderGroup given;
  BinderGroupInit(&context);
  BinderGroupInit(&given);
  for (const AssertionList *a = arriving; a != nullptr; a = a->next) {
    BinderGroupMerge(&context, &a->assertion->context_binders);
    BinderGroupMerge(&given, &a->assertion->given_vars);
  }
  for (AssertionList *t = targets; t != nullptr; t = t->next) {
    BinderGroupMerge(&t->assertion->context_binders, &context);
    BinderGroupMerge(&t->assertion->given_vars, &given);
  }
  BinderGroupFree(&context);
  BinderGroupFree(&given);
}

// ---- Selecting branches ----------------------------------------------------------------------

void BranchSelect(BranchSelection *out, AssertionList *list, const StringList *selectors,
                  const StringList *spec_filter) {
  out->positions = IntListNew();
  out->selected = nullptr;
  out->rest = nullptr;
  // With no filter at all, everything is selected and no positions are recorded; a rebuild then
  // simply puts the selected states before the rest.
  bool all = selectors == nullptr && spec_filter == nullptr;
  int32_t position = 0;
  while (list != nullptr) {
    AssertionList *node = list;
    list = list->next;
    // The list is consumed: its nodes move into the two results. Each is cut loose first, or
    // appending it would drag the remaining nodes along.
    node->next = nullptr;
    const Assertion *a = node->assertion;
    bool chosen = all || (InvCaseSelectorIndex(a->branch_name, selectors) > 0 &&
                          (spec_filter == nullptr || NameFilterAccepts(spec_filter, a->spec_name)));
    if (chosen) {
      // Positions count in the original list and come out ascending, as a rebuild needs. Selecting
      // b and d from a, b, c, d records 1 and 3 and leaves a and c as the rest.
      if (!all) IntListAppend(position, out->positions);
      out->selected = AssertionListConcat(out->selected, node);
    } else {
      out->rest = AssertionListConcat(out->rest, node);
    }
    position++;
  }
}

void BranchSelectByName(BranchSelection *out, AssertionList *list, const StringList *selectors) {
  BranchSelect(out, list, selectors, nullptr);
}

namespace {

// The list must not be empty; the callers test for null first.
AssertionList *PopFront(AssertionList **list) {
  AssertionList *node = *list;
  *list = node->next;
  node->next = nullptr;
  return node;
}

AssertionList *Rebuild(const IntList *positions, AssertionList *selected, AssertionList *rest,
                       bool insert_at) {
  AssertionList *out = nullptr;
  const IntListNode *p = positions != nullptr ? positions->head : nullptr;
  bool inserted = false;
  // i is the position in the list being rebuilt, not an index into either input. With positions 1
  // and 3, selected b, d and rest a, c, the steps take a, b, c, d. With insert_at the selected
  // states go in as one block at the first position: a, b, d, c.
  for (int32_t i = 0; p != nullptr; i++) {
    if (p->value == i) {
      p = p->next;
      if (insert_at) {
        if (!inserted) {
          out = AssertionListConcat(out, selected);
          // The nodes now belong to out; without this they would be appended a second time after
          // the loop.
          selected = nullptr;
          inserted = true;
        }
        continue;
      }
      // Fewer selected states than positions, for example after a branch ended: the walk stops and
      // the remaining rest is appended below.
      if (selected == nullptr) break;
      out = AssertionListConcat(out, PopFront(&selected));
    } else {
      if (rest == nullptr) break;
      out = AssertionListConcat(out, PopFront(&rest));
    }
  }
  // States beyond the recorded positions, for example when a selected branch was split, follow
  // here, ahead of what remains of the rest.
  out = AssertionListConcat(out, selected);
  return AssertionListConcat(out, rest);
}

}  // namespace

AssertionList *BranchSelectionRebuild(const IntList *positions, AssertionList *selected,
                                      AssertionList *rest) {
  // Puts one state back at each recorded position. Both lists are taken over by the result, so the
  // caller must not free them afterwards; the positions are only read.
  return Rebuild(positions, selected, rest, false);
}

AssertionList *BranchSelectionInsertAt(const IntList *positions, AssertionList *selected,
                                       AssertionList *rest) {
  // Keeps the selected states together at the first recorded position, which suits a selection
  // whose number of states has changed. Ownership is as in BranchSelectionRebuild.
  return Rebuild(positions, selected, rest, true);
}

void BranchSelectionFree(BranchSelection *selection) {
  IntListFree(selection->positions);
  AssertionListFree(selection->selected);
  AssertionListFree(selection->rest);
  // The pointers are cleared so that the selection holds no freed lists; the struct itself stays
  // with the caller.
  selection->positions = nullptr;
  selection->selected = nullptr;
  selection->rest = nullptr;
}

const char *CommonSpecNameOf(const AssertionList *list) {
  const char *name = nullptr;
  // States of different specifications must not share one entailment, so disagreement ends the run
  // instead of being reported to the caller.
  if (!AssertionListCommonSpecName(list, &name)) {
    FatalSymexecError("cannot merge states from different function specifications");
  }
  return name;
}

void AssertionSetBranchName(Assertion *assertion, const char *name) {
  // The copy is made before the old name is freed, so name may be the assertion's own branch_name.
  // Null clears the name.
  char *copy = name != nullptr ? xstrdup(name) : nullptr;
  free(assertion->branch_name);
  assertion->branch_name = copy;
}

void BranchNamesRecordMatches(PartialStmt *stmt, AssertionList *branches) {
  if (stmt == nullptr) return;
  AssertionList *first = branches;
  // Only the first branch the selectors accept counts: its name alone is recorded, even if
  // branches with other names would match too.
  while (first != nullptr &&
         InvCaseSelectorIndex(first->assertion->branch_name, stmt->branch_selectors) == 0) {
    first = first->next;
  }
  if (first == nullptr) return;
  const char *name = first->assertion->branch_name;
  // Names are prepended, so the latest match comes first. A branch without a name is recorded as
  // "unnamed".
  stmt->matched_names =
      StringListPrepend(xstrdup(name != nullptr ? name : "unnamed"), stmt->matched_names);
  // Marks every branch from the first match on that shares its name, so all states of that branch
  // count as matched.
  for (AssertionList *n = first; n != nullptr; n = n->next) {
    if (StrEqual(n->assertion->branch_name, name)) AssertionSetMatched(n->assertion, 1);
  }
}

AssertionList *InvCaseListAllStates(const InvCase *cases) {
  AssertionList *out = nullptr;
  for (const InvCase *c = cases; c != nullptr; c = c->next) {
    for (const BranchGroupList *g = c->states; g != nullptr; g = g->next) {
      // Copies are collected, so the caller may free the result while the cases keep their states.
      out = AssertionListConcat(out, AssertionListDeepCopy(g->group->list));
    }
  }
  return out;
}

StringList *InvCaseListMergedScopes(const InvCase *cases) {
  StringList *out = StringListNew();
  for (const InvCase *c = cases; c != nullptr; c = c->next) {
    // A case that no branch has reached has no states, and its scopes are left out.
    if (c->states == nullptr) continue;
    out = StringListConcat(out, StringListCopy(c->by_names));
  }
  return out;
}

int32_t AssertionListIsSingleFalse(const AssertionList *list) {
  if (list == nullptr || list->next != nullptr || list->assertion == nullptr) return 0;
  // Looks only at the first proposition, so a false one further down the list is not noticed. An
  // empty list gives 0: having no states is not the same as having one false state.
  const PropList *props = list->assertion->prop_list;
  return props != nullptr && props->prop != nullptr && props->prop->tag == PROP_KIND_FALSE ? 1 : 0;
}
