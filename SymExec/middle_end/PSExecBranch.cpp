// Branch annotations as PSExec runs them: which-implies, do strategies,
// Given, branch naming, clearing, joining and destructing. The handlers of
// BranchAnnot work on the branch list; here they get the pre state's
// branches and hand back a new post state, their witnesses joining the
// statement's set (which PSExec checks and merges).
#include "SymExec/middle_end/PSExec.h"

#include "SymExec/SymExec/Witness.h"
#include "SymExec/middle_end/BranchAnnot.h"
#include "SymExec/middle_end/SymExecutor.h"
#include "SymExec/middle_end/SymState.h"

namespace {

using BranchHandler = ExecOutcome *(*)(const PartialStmt *, AssertionList *, SymbolEnv *);

int32_t RunOnBranches(BranchHandler handler, SymState *pre, SymState **post, PartialStmt *stmt,
                      SymbolEnv *env, WitnessSet *w) {
  AssertionList *branches = pre->normal;
  pre->normal = nullptr;
  SymStateFree(pre);
  ExecOutcome *out = handler(stmt, branches, env);
  *post = SymStateNewNormal(out->states);
  out->states = nullptr;
  if (out->witnesses != nullptr) WitnessSetMerge(w, out->witnesses);
  out->witnesses = nullptr;
  ExecOutcomeFree(out);
  return 1;
}

}  // namespace

int32_t PSExecWhichImplies(SymState *pre, SymState **post, PartialStmt *stmt, SymbolEnv *env,
                           WitnessSet *w) {
  return RunOnBranches(WhichImpliesExec, pre, post, stmt, env, w);
}

int32_t PSExecDoStrategy(SymState *pre, SymState **post, PartialStmt *stmt, SymbolEnv *env,
                         WitnessSet *w) {
  return RunOnBranches(DoStrategyExec, pre, post, stmt, env, w);
}

int32_t PSExecGiven(SymState *pre, SymState **post, PartialStmt *stmt, SymbolEnv *env,
                    WitnessSet *w) {
  return RunOnBranches(GivenExec, pre, post, stmt, env, w);
}

int32_t PSExecBranchName(SymState *pre, SymState **post, PartialStmt *stmt, SymbolEnv *env,
                         WitnessSet *w) {
  return RunOnBranches(BranchNameExec, pre, post, stmt, env, w);
}

int32_t PSExecBranchClear(SymState *pre, SymState **post, PartialStmt *stmt, SymbolEnv *env,
                          WitnessSet *w) {
  return RunOnBranches(BranchClearExec, pre, post, stmt, env, w);
}

int32_t PSExecBranchJoin(SymState *pre, SymState **post, PartialStmt *stmt, SymbolEnv *env,
                         WitnessSet *w) {
  return RunOnBranches(BranchJoinExec, pre, post, stmt, env, w);
}

int32_t PSExecDestruct(SymState *pre, SymState **post, PartialStmt *stmt, SymbolEnv *env,
                       WitnessSet *w) {
  return RunOnBranches(DestructExec, pre, post, stmt, env, w);
}
