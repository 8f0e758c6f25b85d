// Loop invariants, Asserts and case transitions as PSExec runs them.
//
// The first execution of a loop invariant builds its cases' states from the
// branches that reach the loop; the branches that come back from the body
// only entail them. Branches no case accepts wait in the record for the walk
// to take (InvariantTakeUnmatched): they must never vanish unchecked.
#include "SymExec/middle_end/PSExec.h"

#include "SymExec/SymExec/Witness.h"
#include "SymExec/middle_end/InvMerge.h"
#include "SymExec/middle_end/SymState.h"
#include "assertions/assertion.h"
#include "assertions/lower_spec.h"
#include "assertions/state_list.h"
#include "common/diag.h"
#include "frontend/partial_stmt.h"
#include "semantics/env.h"
#include "semantics/stmt_lower.h"

namespace {

// Moves the branch list out of state and leaves the shell behind. The caller owns the list from
// here on, and a later Reuse of the same shell finds nothing left to free.
AssertionList *TakeBranches(SymState *state) {
  AssertionList *list = state->normal;
  state->normal = nullptr;
  return list;
}

// The post state: pre's record holding list.
SymState *Reuse(SymState *pre, AssertionList *list) {
  // Whatever pre still holds is freed first, so list must not share cells with pre->normal.
  // PSExecInvariant relies on this to drop the incoming branches once their merged successors
  // exist.
  AssertionListFree(pre->normal);
  pre->normal = list;
  return pre;
}

const char kUnmatched[] =
    "some paths reach the loop without matching any loop invariant case. Add an invariant case for "
    "each reachable branch or direct the branch explicitly.";

}  // namespace

int32_t PSExecInvariant(SymState *pre, SymState **post, PartialStmt *stmt, SymbolEnv *env,
                        WitnessSet *w) {
  auto *record = static_cast<StmtRuntimeRecord *>(stmt->exec_record);
  // The first arrival only creates the record and passes every branch on. From the second arrival
  // on, a branch that is not marked matched is fatal, and an empty arrival ends the loop with 0.
  if (stmt->inv.items == nullptr) {
    // A loop head without invariant: only branches an annotation matched
    // may come round again.
    if (record == nullptr) {
      record = InvariantRuntimeNew(nullptr);
      stmt->exec_record = record;
    } else if (!AssertionListAllMatched(pre->normal)) {
      FatalSymexecError("%s", kUnmatched);
    } else if (pre->normal == nullptr) {
      SymStateFree(pre);
      *post = SymStateNewNormal(nullptr);
      record->invariant.count++;
      return 0;
    }
    record->invariant.count++;
    *post = pre;
    return 1;
  }
  if (!stmt->checked) FatalInternalError("invariant reached execution before semantic analysis.");
  if (record == nullptr) {
    record = InvariantRuntimeNew(AssertItemsToInvCases(stmt->inv.items));
    stmt->exec_record = record;
    // The pair's first list holds the invariant's states for the next statement, its second the
    // branches that no case accepted. Both are moved out and the fields nulled, because freeing
    // the pair would otherwise free them as well.
    AssertionListPair *pair = MergeInvariantCasesAssignedPair(
        pre->normal, record->invariant.cases, stmt->inv.transitions, w, env);
    AssertionListFree(record->invariant.unmatched);
    record->invariant.unmatched = pair->second;
    AssertionList *next = pair->first;
    pair->first = nullptr;
    pair->second = nullptr;
    AssertionListPairFree(pair);
    // The mark is what AssertionListAllMatched looks for when these branches later reach a loop
    // head without an invariant.
    AssertionListSetMatched(next, 1);
    *post = Reuse(pre, next);
  } else {
    AssertionList *unmatched = nullptr;
    AssertionList *next = MergeIntoInvariantCases(pre->normal, record->invariant.cases,
                                                  INV_MERGE_LOOP, w, env, &unmatched);
    AssertionListFree(record->invariant.unmatched);
    record->invariant.unmatched = unmatched;
    record->invariant.count++;
    // Only when nothing continues and nothing is unmatched does the loop end here. With unmatched
    // branches left the answer stays 1, and they wait in the record.
    if (next == nullptr && unmatched == nullptr) {
      SymStateFree(pre);
      *post = SymStateNewNormal(nullptr);
      return 0;
    }
    *post = Reuse(pre, next);
    return 1;
  }
  record->invariant.count++;
  return 1;
}

int32_t PSExecAssert(SymState *pre, SymState **post, PartialStmt *stmt, SymbolEnv *env,
                     WitnessSet *w) {
  if (!stmt->checked) FatalInternalError("assertion reached execution before semantic analysis.");
  auto *record = static_cast<StmtRuntimeRecord *>(stmt->exec_record);
  // The cases are built once and kept in the record, so a later execution of the same Assert
  // merges into the same cases.
  if (record == nullptr) {
    record = AssertRuntimeNew(AssertItemsToInvCases(stmt->assert_stmt.items));
    stmt->exec_record = record;
  }
  BranchSelection sel;
  BranchSelect(&sel, TakeBranches(pre), stmt->assert_stmt.branch_selectors, stmt->spec_selectors);
  AssertionList *list = nullptr;
  if (sel.selected != nullptr) {
    // Only the selected branches are merged into the cases. The merged list must stand on its own,
    // since sel.selected is freed a few lines below.
    AssertionList *merged =
        MergeIntoInvariantCases(sel.selected, record->assert_cases, INV_MERGE_ASSERT, w, env, nullptr);
    if (stmt->assert_stmt.mark != nullptr && env->ephemeral != nullptr) {
      NamedAssertionRecord(&env->ephemeral->named_assertions, stmt->assert_stmt.mark, merged, env);
    }
    AssertionListSetMatched(merged, 1);
    AssertionListFree(sel.selected);
    sel.selected = nullptr;
    // Puts the merged branches back among the unselected ones by the recorded positions. The rest
    // list is used up here, so it is nulled before BranchSelectionFree can free it again.
    list = BranchSelectionRebuild(sel.positions, merged, sel.rest);
    sel.rest = nullptr;
  } else {
    list = sel.rest;
    sel.rest = nullptr;
  }
  BranchSelectionFree(&sel);
  *post = Reuse(pre, list);
  return 1;
}

int32_t PSExecCaseTransition(SymState *pre, SymState **post, PartialStmt *stmt, SymbolEnv *,
                             WitnessSet *) {
  InvCaseAssign(pre->normal, stmt->case_transition.transitions);
  *post = pre;
  return 1;
}
