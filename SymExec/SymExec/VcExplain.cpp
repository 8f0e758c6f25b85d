// What an unproved obligation left: hints on the pending error, and per
// target branch a report on standard output of what a solve could not take
// (separation atoms, existentials, propositions).
#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include "SymExec/SymExec/VcCheck.h"
#include "assertions/assertion.h"
#include "assertions/binder.h"
#include "assertions/format_dispatch.h"
#include "assertions/prop.h"
#include "common/diag.h"
#include "common/list.h"
#include "common/memory.h"
#include "smt/entail.h"
#include "strategy/strategy_solver.h"

namespace vc_check_internal {
// Declared here by hand, not in VcCheck.h, so a change to one of these three signatures has to be
// repeated here.
SolveResult *CallSolve(VcEntailSolveFn hook, const char *name, Assertion *source,
                       Assertion *target, const StringList *scopes, SymbolEnv *env);
int32_t PropStatus(const PropList *sources, const PropList *targets, SymbolEnv *env,
                   PropList **residual);
// Report keeps reading source after this call and frees it later, although the answer's residual
// may be that very record, so releasing the answer must leave source alive.
void SolveResultRelease(SolveResult *result, const Assertion *source);
}  // namespace vc_check_internal

using vc_check_internal::CallSolve;
using vc_check_internal::PropStatus;
using vc_check_internal::SolveResultRelease;

namespace {

// The explanation's parts in order: what failed, the source, the targets.
std::vector<std::string> ExplainParts(const char *word, Assertion *source, AssertionList *targets,
                                      SymbolEnv *env) {
  std::vector<std::string> parts;
  char *head = xformat("%s proof obligation could not be solved automatically.\n", word);
  char *left = AssertionToStr(source, env);
  char *right = AssertionListToStr(targets, env);
  parts.emplace_back(head);
  // A null rendering becomes empty text, because adding a null char pointer to a std::string is
  // undefined.
  parts.push_back(std::string("Left/current assertion:\n") + (left != nullptr ? left : "") + "\n");
  parts.push_back(std::string("Right/target assertion(s):\n") + (right != nullptr ? right : "") +
                  "\n");
  free(head);
  free(left);
  free(right);
  return parts;
}

}  // namespace

void VcExplainFailure(const char *word, Assertion *source, AssertionList *targets,
                      SymbolEnv *env) {
  for (const std::string &part : ExplainParts(word, source, targets, env)) {
    // The text goes in as an argument and not as the format, since a rendered assertion may
    // contain percent signs.
    AddErrorHint("%s", part.c_str());
  }
}

namespace {

// The warnings given: the checks run again for each proof file written, and
// the same obligation is explained once.
std::set<std::string> &WarnedUnproved() {
  static std::set<std::string> warned;
  return warned;
}

}  // namespace

void VcWarnUnproved(const char *headline, const char *word, Assertion *source,
                    AssertionList *targets, const char *reason, SymbolEnv *env) {
  // The parts belong to the key below, so they are rendered even for a warning that turns out to
  // be a repeat.
  std::vector<std::string> parts = ExplainParts(word, source, targets, env);
  // Not the file: a check made again for a proof file may no longer know it.
  std::string key = std::string(headline) + '\n' + std::to_string(CurrentLine) + ':' +
                    std::to_string(CurrentColumn);
  for (const std::string &part : parts) key += part;
  // insert gives false in second when the key is already held; the same obligation at another line
  // or column has a different key and warns again.
  if (!WarnedUnproved().insert(key).second) return;
  WarningKindAt(DIAG_SYMEXEC, nullptr, 0, -1, "%s", headline);
  // In JSON output the report lists the obligation with its goal.
  if (JsonOutput) return;
  for (const std::string &part : parts) fputs(part.c_str(), stderr);
  fputs(reason, stderr);
}

void VcWarnUnprovedReset() { WarnedUnproved().clear(); }

namespace {

void Line(const char *text) { printf("%s\n", text); }

void Separator() {
  printf("\n");
  for (int i = 0; i < 93; i++) putchar('=');
  printf("\n");
}

// A phase prints its own line and those after it: phase 0 gives three lines, phase 1 the last two,
// another phase just the witness line.
void PhaseLines(CheckPhase phase) {
  static const char *const kLines[] = {
      "Error Message: Loop invariant cannot be derived based on pre-condition, i.e. failed in P "
      "-> I.",
      "Error Message: Loop invariant is not inductive, i.e. failed in I -> I.",
      "Error Message: Witness cannot be solved.",
  };
  int first = phase == 0 ? 0 : phase == 1 ? 1 : 2;
  for (int i = first; i < 3; i++) Line(kLines[i]);
}

// Solves copies of the source and the branch, then names the first kind of thing left over, in the
// order separation atoms, existentials, propositions.
void Report(Assertion *source, AssertionList *targets, SymbolEnv *env, const StringList *scopes,
            CheckPhase phase, bool partial) {
  if (source == nullptr) source = AssertionNew();
  PhaseLines(phase);
  int32_t number = 0;
  for (AssertionList *t = targets; t != nullptr; t = t->next) {
    number++;
    // A branch without an assertion is treated as an empty one; that record belongs to no list, so
    // it is freed by hand at the end of the loop.
    Assertion *branch = t->assertion != nullptr ? t->assertion : AssertionNew();
    // The solve changes both sides in place, so it gets copies, and the originals stay whole for
    // the printed full entailment and the next branch.
    Assertion *s = AssertionDeepCopy(source);
    Assertion *b = AssertionDeepCopy(branch);
    SolveResult *r = CallSolve(BranchReportSolveHook, "BranchReportSolveHook", s, b, scopes, env);
    SolveResultRelease(r, s);
    // In a partial solve, atoms left in the source are the frame and no failure. With one source
    // cell left and none in the target, the full form reports the separation list while the
    // partial form goes on to the existentials.
    bool sep_left = partial ? b->sep_list != nullptr
                            : (s->sep_list != nullptr || b->sep_list != nullptr);
    if (sep_left) {
      printf("Branch %d result : Sep List can not be entailed\n", number);
      Line("\nFailed Entailment: (Full)");
      PrintAssertionByFormat(source, env);
      Line("\n==>");
      PrintAssertionByFormat(branch, env);
      Separator();
      Line("\nFailed Entailment: (After Strategies)");
      PrintAssertionByFormat(s, env);
      Line("\n==>");
      PrintAssertionByFormat(b, env);
      Separator();
      PrintAssertionByFormat(s, env);
      PrintAssertionByFormat(b, env);
      printf("\n");
    } else if (BinderGroupSize(&b->exist_list) != 0) {
      printf("Branch %d result : Exists List can not filled\n", number);
      Line("Res Exists List:");
      IdList *ids = BinderGroupIdList(&b->exist_list);
      PrintExistVarsByFormat(ids, env);
      IdListFree(ids);
      Line("\nFailed Entailment:");
      PrintAssertionByFormat(source, env);
      Line("\n==>");
      PrintAssertionByFormat(branch, env);
      Separator();
    } else {
      // Freed and then initialised again, because s is still passed on below and released at the
      // end, so it needs a valid group, here an empty one.
      BinderGroupFree(&s->exist_list);
      BinderGroupInit(&s->exist_list);
      SolveResult *tag = solveEntailmentTagcancel(s, b, env);
      SolveResultRelease(tag, s);
      // Starts as null so that printing and freeing have a defined pointer if no residual is given
      // back.
      PropList *residual = nullptr;
      int32_t status = PropStatus(s->prop_list, b->prop_list, env, &residual);
      if (status == -1) {
        printf("Branch %d result : SMT Solver find a False Prop\n", number);
      } else {
        printf("Branch %d result : Prop List can not be entailed\n", number);
      }
      Line("Res Prop:");
      PrintPropListByFormat(residual, env);
      Line("\nFailed Entailment:");
      PrintAssertionByFormat(source, env);
      Line("\n==>");
      PrintAssertionByFormat(branch, env);
      Line("\nLeft Res Prop:");
      PrintPropListByFormat(s->prop_list, env);
      Line("\n==>");
      Line("Right Res Prop:");
      PrintPropListByFormat(residual, env);
      Separator();
      PropListFree(residual);
    }
    if (t->assertion == nullptr) AssertionFree(branch);
    AssertionFree(s);
    AssertionFree(b);
  }
  fflush(stdout);
  AssertionFree(source);
  AssertionListFree(targets);
}

}  // namespace

// Atoms left on either side count as a failure here, so source and target have to use each other
// up.
void BranchFailureReport(Assertion *source, AssertionList *targets, SymbolEnv *env,
                         const StringList *scopes, CheckPhase phase) {
  Report(source, targets, env, scopes, phase, false);
}

void PartialBranchFailureReport(Assertion *source, AssertionList *targets, SymbolEnv *env,
                                const StringList *scopes, CheckPhase phase) {
  Report(source, targets, env, scopes, phase, true);
}
