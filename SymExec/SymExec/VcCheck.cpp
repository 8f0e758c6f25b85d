#include "SymExec/SymExec/VcCheck.h"

#include <cstdlib>
#include <cstring>
#include <utility>
#include <vector>

#include "SymExec/Paras.h"
#include "SymExec/SymExec/AutoVcReport.h"
#include "SymExec/SymExec/CexprExec.h"
#include "SymExec/SymExec/CexprExecWrap.h"
#include "SymExec/SymExec/QuickFacts.h"
#include "SymExec/middle_end/SymExecutor.h"
#include "assertions/assertion.h"
#include "assertions/binder.h"
#include "assertions/const_fold.h"
#include "assertions/expr_val.h"
#include "assertions/format_dispatch.h"
#include "assertions/func_spec.h"
#include "assertions/inner_format.h"
#include "assertions/prop.h"
#include "common/diag.h"
#include "common/list.h"
#include "common/memory.h"
#include "common/trace.h"
#include "frontend/parse_tree.h"
#include "smt/entail.h"
#include "strategy/unify.h"

VcEntailSolveFn EntailSolveHook = nullptr;
VcPropEntailFn PropEntailHook = nullptr;
VcEntailSolveFn BranchReportSolveHook = nullptr;

void VcCheckInstallHooks() {
  PropEntailHook = PropEntail;
  EntailSolveHook = EntailPreconditionPlain;
  BranchReportSolveHook = EntailPreconditionPlain;
}

void VcCheckReset() {
  VcWarnUnprovedReset();
  EntailSolveHook = nullptr;
  PropEntailHook = nullptr;
  BranchReportSolveHook = nullptr;
}

namespace vc_check_internal {

SolveResult *CallSolve(VcEntailSolveFn hook, const char *name, Assertion *source,
                       Assertion *target, const StringList *scopes, SymbolEnv *env) {
  if (hook == nullptr) FatalInternalError("%s is not installed", name);
  return hook(source, target, scopes, env);
}

// The status of PropEntailHook on the two lists; residual handed out when
// asked (else freed). Only 1, 0 and -1 are answers.
int32_t PropStatus(const PropList *sources, const PropList *targets, SymbolEnv *env,
                   PropList **residual) {
  if (PropEntailHook == nullptr) FatalInternalError("PropEntailHook is not installed");
  // Facts or goals that say again what an earlier one says change nothing
  // but the solver's work. The targets stay whole when their residual is
  // asked for.
  PropList *facts = QuickCondensed(sources, env);
  PropList *goals = residual == nullptr ? QuickCondensed(targets, env) : nullptr;
  PropEntailResult *r = PropEntailHook(facts, residual == nullptr ? goals : targets, env);
  PropListFree(facts);
  PropListFree(goals);
  if (r == nullptr) FatalInternalError("PropEntailHook gave no answer");
  int32_t status = r->status;
  if (status != 1 && status != 0 && status != -1) {
    PropEntailResultFree(r);
    FatalInternalError("PropEntailHook answered status %d", status);
  }
  if (residual != nullptr) {
    *residual = r->residual;
    r->residual = nullptr;
  }
  PropEntailResultFree(r);
  return status;
}

// Frees a hook's answer whose residual may be the caller's source record.
void SolveResultRelease(SolveResult *result, const Assertion *source) {
  if (result == nullptr) return;
  if (result->residual == source) result->residual = nullptr;
  SolveResultFree(result);
}

}  // namespace vc_check_internal

using vc_check_internal::CallSolve;
using vc_check_internal::PropStatus;
using vc_check_internal::SolveResultRelease;

namespace {

constexpr int32_t kProved = 1;
constexpr int32_t kUnproved = 0;
constexpr int32_t kRefuted = -1;

// The solve of one source against one target (copies of both, solved in
// place), kept from the contradiction test of a single target for the check
// that asks the same solve of the same pair.
struct SolvedBranch {
  Assertion *source = nullptr;  // null: no solve kept
  Assertion *target = nullptr;
  SolveResult *result = nullptr;
  SolvedBranch() = default;
  SolvedBranch(const SolvedBranch &) = delete;
  SolvedBranch &operator=(const SolvedBranch &) = delete;
  ~SolvedBranch() {
    SolveResultRelease(result, source);
    AssertionFree(source);
    AssertionFree(target);
  }
};

// The pair one check reads. A refuted source or a kept solve settles the
// check by reading it; only a solve takes it, so a borrowed pair is copied
// then and an owned one handed over.
class CheckPair {
 public:
  static CheckPair Borrowing(const Assertion *source, const AssertionList *targets) {
    // A missing source is an empty one, which the pair makes and owns.
    if (source == nullptr) return Owning(nullptr, AssertionListDeepCopy(targets));
    return CheckPair(const_cast<Assertion *>(source), const_cast<AssertionList *>(targets), false);
  }
  static CheckPair Owning(Assertion *source, AssertionList *targets) {
    return CheckPair(source != nullptr ? source : AssertionNew(), targets, true);
  }
  CheckPair(CheckPair &&other) noexcept
      : source_(std::exchange(other.source_, nullptr)),
        targets_(std::exchange(other.targets_, nullptr)),
        owned_(other.owned_) {}
  CheckPair(const CheckPair &) = delete;
  CheckPair &operator=(const CheckPair &) = delete;
  ~CheckPair() {
    if (!owned_) return;
    AssertionFree(source_);
    AssertionListFree(targets_);
  }
  const Assertion *source() const { return source_; }
  const AssertionList *targets() const { return targets_; }
  Assertion *TakeSource() {
    return owned_ ? std::exchange(source_, nullptr) : AssertionDeepCopy(source_);
  }
  AssertionList *TakeTargets() {
    return owned_ ? std::exchange(targets_, nullptr) : AssertionListDeepCopy(targets_);
  }

 private:
  CheckPair(Assertion *source, AssertionList *targets, bool owned)
      : source_(source), targets_(targets), owned_(owned) {}
  Assertion *source_;
  AssertionList *targets_;
  bool owned_;
};

// VcCheckOne and VcTargetPrune with the source's refutation already asked;
// a single target's check takes solved's solve when there is one.
int32_t CheckOneKnowing(bool inconsistent, const char *kind, const char *vc_name, int32_t line,
                        CheckPair pair, SymbolEnv *env, const StringList *scopes, int32_t partial,
                        const char *subst_text, SolvedBranch *solved = nullptr);
// What pruning left of an obligation: target branches to check, a source
// that is refuted (the obligation holds vacuously), or targets that all
// contradict a path the solver can neither refute nor show reachable (left
// unproved). A reachable path whose targets all contradict it stops the run.
enum class Pruned { kTargets, kDeadSource, kUndecided };

Pruned PruneConsistent(Assertion *source, AssertionList **targets, SymbolEnv *env,
                       const StringList *scopes, const char *kind, const SourceLocation *location,
                       SolvedBranch *solved = nullptr);
int32_t TargetBranchContradictsSolving(const Assertion *source, const Assertion *target,
                                       SymbolEnv *env, const StringList *scopes,
                                       SolvedBranch *solved, PathReach *reach = nullptr);

// The trace off and VcCheckingActive on for one check; the outer values come
// back however it ends.
class CheckBracket {
 public:
  CheckBracket() : trace_(ExecInfoOutput), active_(VcCheckingActive) {
    ExecInfoOutput = 0;
    VcCheckingActive = 1;
  }
  ~CheckBracket() {
    ExecInfoOutput = trace_;
    VcCheckingActive = active_;
  }
  CheckBracket(const CheckBracket &) = delete;
  CheckBracket &operator=(const CheckBracket &) = delete;

 private:
  int32_t trace_;
  int32_t active_;
};

bool ReportOn() { return ParasAutoVCCheckingReportStream != nullptr; }

// Oldest first (the lists hold the newest first) while VC names are made.
bool CreationOrder() { return ReportOn() && WitnessNamingCurrent() != nullptr; }

template <typename W, typename Check>
void WalkList(W *list, Check check) {
  std::vector<W *> order;
  for (W *w = list; w != nullptr; w = w->next) order.push_back(w);
  if (CreationOrder()) {
    for (auto it = order.rbegin(); it != order.rend(); ++it) check(*it);
  } else {
    for (W *w : order) check(w);
  }
}

int32_t LocationLine(const SourceLocation *loc) { return loc != nullptr ? loc->line : 0; }

void MakeCurrent(const SourceLocation *loc) {
  if (loc != nullptr) SetCurrentLocationFrom(loc);
}

// The location of a stop: the witness's where it has one, else the current.
void MakeStopLocation(const SourceLocation *loc, int32_t *line_out) {
  const char *file = loc != nullptr && loc->file != nullptr ? loc->file : CurrentFileName;
  int32_t line = loc != nullptr && loc->line > 0 ? loc->line : CurrentLine;
  int32_t column = loc != nullptr && loc->column > 0 ? loc->column : CurrentColumn;
  if (line < 1) line = 1;
  if (column < 1) column = 1;
  SetCurrentLocation(file, line, column);
  if (line_out != nullptr) *line_out = line;
}

const char *BranchName(const Assertion *a) { return a != nullptr ? a->branch_name : nullptr; }

bool TargetHasResidue(const Assertion *target) {
  return target->sep_list != nullptr || BinderGroupSize(&target->exist_list) != 0 ||
         !FPSpecListIsEmpty(target->fp_spec_list);
}

// The term binders of the source (context, GIVEN, existential), each id once.
void MergeTermBinders(BinderGroup *out, const Assertion *source) {
  const BinderGroup *groups[] = {&source->context_binders, &source->given_vars,
                                 &source->exist_list};
  for (const BinderGroup *g : groups) {
    auto *group = const_cast<BinderGroup *>(g);
    for (size_t i = 0; i < BinderGroupSize(group); i++) {
      BinderDecl *d = BinderGroupAt(group, i);
      if (d->sort != BINDER_TERM || BinderGroupFindById(out, d->id) != nullptr) continue;
      BinderGroupAddCopy(out, d);
    }
  }
}

char *BinderText(const Assertion *source, SymbolEnv *env) {
  BinderGroup all;
  BinderGroupInit(&all);
  MergeTermBinders(&all, source);
  char *text = xstrdup("");
  for (size_t i = 0; i < BinderGroupSize(&all); i++) {
    ExprVal *var = ExprValNewVar(BinderGroupAt(&all, i)->id);
    char *name = ExprValToStrInner(var, env);
    char *grown = xformat("%s  %s\n", text, name != nullptr ? name : "?");
    free(name);
    free(text);
    ExprValFree(var);
    text = grown;
  }
  BinderGroupFree(&all);
  if (text[0] == '\0') {
    free(text);
    return nullptr;
  }
  return text;
}

// Unification after the strategies, on copies: when it succeeds its
// instantiations join the hook's answer and the unified copies replace the
// caller's records (their identity kept, the answer's residual points there).
void VcUnifyResidue(SolveResult *result, Assertion *source, Assertion *target, SymbolEnv *env) {
  Assertion *s = AssertionDeepCopy(source);
  Assertion *t = AssertionDeepCopy(target);
  SolveResult *u = unifySolveEntailment(s, t, env);
  if (u != nullptr) {
    SolveResultAbsorbMapping(result, u, t);
    std::swap(*source, *s);
    std::swap(*target, *t);
    SolveResultRelease(u, s);
  }
  AssertionFree(s);
  AssertionFree(t);
}

// BranchCheck's verdict on its solve: source and target as the solve left
// them, remembered and target_exists their binders from before it.
int32_t BranchVerdict(Assertion *source, Assertion *target, SolveResult *result,
                      const Assertion *remembered, const BinderGroup *target_exists, SymbolEnv *env,
                      char **mapping_text, char **leftover_text, bool partial) {
  if (result != nullptr && TargetHasResidue(target)) VcUnifyResidue(result, source, target, env);
  int32_t ok = kUnproved;
  if (result != nullptr && !TargetHasResidue(target) &&
      (partial || source->sep_list == nullptr) &&
      (QuickTargetsHold(source->prop_list, target->prop_list, env) == QUICK_YES ||
       PropStatus(source->prop_list, target->prop_list, env, nullptr) == kProved)) {
    ok = kProved;
  }
  if (ok == kProved && remembered != nullptr) {
    if (mapping_text != nullptr) {
      *mapping_text = ExistMappingText(result->exist_mapping, target_exists, remembered, env);
    }
    if (leftover_text != nullptr) *leftover_text = LeftoverPropsText(source->prop_list, env);
  }
  return ok;
}

// Only the texts need the binders from before the solve.
struct BranchBinders {
  Assertion *remembered = nullptr;  // binders only: the source's and the target's existentials
  BinderGroup target_exists;
  BranchBinders(const Assertion *source, const Assertion *target, bool texts) {
    BinderGroupInit(&target_exists);
    if (!texts) return;
    remembered = AssertionNew();
    MergeTermBinders(&remembered->exist_list, source);
    BinderGroupCopy(&target_exists, &target->exist_list);
  }
  BranchBinders(const BranchBinders &) = delete;
  BranchBinders &operator=(const BranchBinders &) = delete;
  ~BranchBinders() {
    AssertionFree(remembered);
    BinderGroupFree(&target_exists);
  }
};

int32_t BranchCheck(Assertion *source, Assertion *target, SymbolEnv *env, const StringList *scopes,
                    char **mapping_text, char **leftover_text, bool partial) {
  StringList *solve_scopes = ScopeListAddUnique(StringListCopy(scopes), "local");
  BranchBinders binders(source, target, mapping_text != nullptr || leftover_text != nullptr);
  SolveResult *result =
      CallSolve(EntailSolveHook, "EntailSolveHook", source, target, solve_scopes, env);
  StringListFree(solve_scopes);
  int32_t ok = BranchVerdict(source, target, result, binders.remembered, &binders.target_exists,
                             env, mapping_text, leftover_text, partial);
  SolveResultRelease(result, source);
  return ok;
}

int32_t AnyBranch(Assertion *source, AssertionList *targets, SymbolEnv *env,
                  const StringList *scopes, char **mapping_text, char **leftover_text,
                  bool partial) {
  int32_t ok = kUnproved;
  for (AssertionList *t = targets; t != nullptr && ok != kProved; t = t->next) {
    // The last branch may change the source itself: it is not read again.
    Assertion *s = t->next == nullptr ? std::exchange(source, nullptr) : AssertionDeepCopy(source);
    Assertion *b = AssertionDeepCopy(t->assertion);
    if (b == nullptr) b = AssertionNew();
    ok = BranchCheck(s, b, env, scopes, mapping_text, leftover_text, partial);
    AssertionFree(s);
    AssertionFree(b);
  }
  AssertionFree(source);
  AssertionListFree(targets);
  return ok;
}

char *PropsTextOrEmpty(PropList *props, SymbolEnv *env) { return LeftoverPropsText(props, env); }

// One printable pair of an entailment-like witness: pruned, checked, stored.
struct PairCheck {
  const char *kind;          // "entailment", "return", "which_implies"
  const char *explain;       // "Entailment", ...
  const char *stop;          // "Entailment Check Failed", ...
  CheckPhase phase;
};

// Whether the pair holds by the source's bounds alone, given quick, the
// source's reading, and its reader. A source without memory whose facts
// have a model is satisfiable; a single target asking only facts that
// follow from its bounds then holds and cannot contradict it, so the solve
// could only add the report's texts.
bool HoldsByBounds(QuickStateAnswer quick, QuickStateReader *reader, const WitnessPrintItem *item) {
  if (quick.facts != QUICK_NO || ReportOn()) return false;
  const Assertion *source = item->source;
  const AssertionList *targets = item->targets;
  if (source->sep_list != nullptr || !FPSpecListIsEmpty(source->fp_spec_list)) return false;
  if (targets == nullptr || targets->next != nullptr || targets->assertion == nullptr) return false;
  const Assertion *target = targets->assertion;
  return !TargetHasResidue(target) && reader->TargetsHold(target->prop_list) == QUICK_YES;
}

int32_t CheckItemCapturing(const PairCheck &how, WitnessPrintItem *item,
                           const SourceLocation *loc, const StringList *scopes, char *vc_name,
                           SymbolEnv *env);

// A check that met a division by zero only its path's facts make (the
// capture caught one) and did not prove: the path is judged as one whose
// targets all contradict it. Refuted, the obligation holds vacuously; shown
// reachable, the run stops as folding stops it; neither, the obligation is
// left unproved with that explanation (--full-auto stops).
int32_t JudgeFoldStop(const FoldStopCapture &capture, int32_t ok, const char *kind,
                      Assertion *source, AssertionList *targets, const SourceLocation *loc,
                      SymbolEnv *env) {
  if (!capture.Caught() || ok == kProved) return ok;
  PathReach reach = source != nullptr ? VcPathReach(source->prop_list, env) : PathReach::kReachable;
  if (reach == PathReach::kDead) return kProved;
  if (reach == PathReach::kReachable || ParasFullAuto) capture.Raise();
  int32_t line = 0;
  MakeStopLocation(loc, &line);
  char *headline = xformat(
      "the %s proof obligation at line %d meets \"%s\" on a path which the solver can neither "
      "refute nor show reachable: the obligation is left unproved",
      kind, line, capture.Message().c_str());
  char *reason = VcUndecidedPathReason(kind);
  VcWarnUnproved(headline, kind, source, targets, reason, env);
  free(headline);
  free(reason);
  return kUnproved;
}

int32_t CheckItem(const PairCheck &how, WitnessPrintItem *item, const SourceLocation *loc,
                  const StringList *scopes, char *vc_name, SymbolEnv *env) {
  FoldStopCapture capture;
  int32_t ok = CheckItemCapturing(how, item, loc, scopes, vc_name, env);
  if (capture.Caught() && ok != kProved) {
    ok = JudgeFoldStop(capture, ok, how.kind, item->source, item->targets, loc, env);
    item->result = ok;
  }
  if (ok != kProved && ParasFullAuto) {
    VcExplainFailure(how.explain, item->source, item->targets, env);
    if (!JsonOutput) {
      BranchFailureReport(AssertionDeepCopy(item->source), AssertionListDeepCopy(item->targets),
                          env, scopes, how.phase);
    }
    MakeCurrent(loc);
    FatalSymexecError("%s", how.stop);
  }
  return ok;
}

int32_t CheckItemCapturing(const PairCheck &how, WitnessPrintItem *item,
                           const SourceLocation *loc, const StringList *scopes, char *vc_name,
                           SymbolEnv *env) {
  // The pruning and the check ask the same source whether it is refuted,
  // and a single target's contradiction test solves the pair the check
  // solves next: one answer and one solve serve both.
  QuickStateAnswer quick;
  if (item->source != nullptr) {
    // One reading of the source answers both its state and the bounds.
    QuickStateReader reader(item->source->prop_list, item->source->sep_list, env);
    quick = reader.With(nullptr);
    if (HoldsByBounds(quick, &reader, item)) {
      free(vc_name);
      item->result = kProved;
      return kProved;
    }
  }
  bool inconsistent =
      item->source != nullptr && AssertionIsInconsistentGiven(item->source, quick, env) == 1;
  SolvedBranch solved;
  if (!inconsistent) {
    Pruned pruned =
        PruneConsistent(item->source, &item->targets, env, scopes, how.kind, loc, &solved);
    // Nothing a solve could add proves what contradicts the path's facts.
    if (pruned == Pruned::kUndecided) {
      free(vc_name);
      item->result = kUnproved;
      return kUnproved;
    }
    inconsistent = pruned == Pruned::kDeadSource;
  }
  int32_t ok = CheckOneKnowing(inconsistent, how.kind, vc_name, LocationLine(loc),
                               CheckPair::Borrowing(item->source, item->targets), env, scopes, 0,
                               item->subst_text, &solved);
  free(vc_name);
  item->result = ok;
  return ok;
}

}  // namespace

StringList *ScopeListAddUnique(StringList *list, const char *name) {
  if (list == nullptr) list = StringListNew();
  for (const StringListNode *n = list->head; n != nullptr; n = n->next) {
    if (n->str != nullptr && strcmp(n->str, name) == 0) return list;
  }
  return StringListPrepend(xstrdup(name), list);
}

// ---- Sets and lists ----------------------------------------------------------

void WitnessSetCheck(WitnessSet *set, SymbolEnv *env) {
  if (set == nullptr) return;
  CheckBracket bracket;
  EntailWitListCheck(set->entail, env, 0);
  ReturnCheckWitCheck(set->return_check, env);
  WhichImpliesWitListCheck(set->which_implies, env);
  SafetyCheckerWitListCheck(set->safety, env);
  PartialSolveWitListCheck(set->partial_solve, env);
  if (ParasFullAuto && set->asm_evidence != nullptr && WitnessSetAsmObligationCount(set) != 0) {
    FatalSymexecError("Inline assembly machine/boundary proof dependencies are pending");
  }
  if (CreationOrder()) FuncCallWitReport(set->func_call, env);
}

void WitnessSetCheckNamed(const char *function, WitnessSet *set, SymbolEnv *env) {
  WitnessNamingBegin(function);
  WitnessSetCheck(set, env);
  WitnessNamingEnd();
}

void WitnessSetListCheck(VerifiedProgram *list, SymbolEnv *env) {
  if (!ReportOn()) return;
  std::vector<VerifiedProgram *> nodes;
  for (VerifiedProgram *n = list; n != nullptr; n = n->next) nodes.push_back(n);
  for (auto it = nodes.rbegin(); it != nodes.rend(); ++it) {
    WitnessSetCheckNamed((*it)->function, (*it)->witnesses, env);
  }
}

void EntailWitListCheck(EntailWit *list, SymbolEnv *env, CheckPhase phase) {
  CheckBracket bracket;
  WalkList(list, [&](EntailWit *w) { EntailWitCheck(w, env, phase); });
}

void WhichImpliesWitListCheck(WhichImpliesWit *list, SymbolEnv *env) {
  CheckBracket bracket;
  WalkList(list, [&](WhichImpliesWit *w) { WhichImpliesWitCheck(w, env); });
}

void SafetyCheckerWitListCheck(SafetyCheckerWit *list, SymbolEnv *env) {
  CheckBracket bracket;
  WalkList(list, [&](SafetyCheckerWit *w) { SafetyCheckerWitCheck(w, env); });
}

void PartialSolveWitListCheck(PartialSolveWit *list, SymbolEnv *env) {
  CheckBracket bracket;
  WalkList(list, [&](PartialSolveWit *w) { PartialSolveWitCheck(w, env); });
}

// ---- Entailment-like witnesses -------------------------------------------------

void EntailWitCheck(EntailWit *wit, SymbolEnv *env, CheckPhase phase) {
  if (wit == nullptr) return;
  CheckBracket bracket;
  MakeCurrent(wit->location);
  // A witness made without its cache would otherwise count as proved with
  // nothing checked.
  if (WitnessPrintItemListIsEmpty(wit->cache) && wit->sources != nullptr) {
    EntailWitGetPrinting(wit, env);
  }
  wit->all_proved = kProved;
  if (wit->cache == nullptr) return;  // no source: nothing to prove
  int32_t n = 0;
  for (const AssertionList *s = wit->sources; s != nullptr; s = s->next) n++;
  bool report = ReportOn();
  if (report) (*VcCounter(VC_COUNTER_ENTAIL))++;
  int32_t counter = *VcCounter(VC_COUNTER_ENTAIL);
  int32_t sub = 0;
  const PairCheck how{"entailment", "Entailment", "Entailment Check Failed", phase};
  const AssertionList *s = wit->sources;
  for (WitnessPrintItem *item = wit->cache->head; item != nullptr; item = item->next) {
    char *name = report ? VcName("entail_wit", counter, n, &sub,
                                 BranchName(s != nullptr ? s->assertion : nullptr))
                        : nullptr;
    int32_t ok = CheckItem(how, item, wit->location, wit->scopes, name, env);
    if (ok != kProved) wit->all_proved = kUnproved;
    if (s != nullptr) s = s->next;
  }
}

void ReturnCheckWitCheck(ReturnCheckWit *list, SymbolEnv *env) {
  CheckBracket bracket;
  const PairCheck how{"return", "Return", "Return Check Failed", 2};
  for (ReturnCheckWit *w = list; w != nullptr; w = w->next) {
    MakeCurrent(w->location);
    bool report = ReportOn();
    if (report) (*VcCounter(VC_COUNTER_RETURN))++;
    int32_t counter = *VcCounter(VC_COUNTER_RETURN);
    int32_t n = WitnessPrintItemListCount(w->cache);
    int32_t sub = 0;
    if (w->cache == nullptr) continue;
    for (WitnessPrintItem *item = w->cache->head; item != nullptr; item = item->next) {
      char *name =
          report ? VcName("return_wit", counter, n, &sub, BranchName(item->source)) : nullptr;
      CheckItem(how, item, w->location, w->scopes, name, env);
    }
  }
}

void WhichImpliesWitCheck(WhichImpliesWit *wit, SymbolEnv *env) {
  if (wit == nullptr) return;
  CheckBracket bracket;
  MakeCurrent(wit->location);
  if (wit->cache == nullptr || !wit->cache->prepared) WhichImpliesWitGetPrinting(wit, env);
  bool report = ReportOn();
  if (report) (*VcCounter(VC_COUNTER_WHICH_IMPLIES))++;
  int32_t counter = *VcCounter(VC_COUNTER_WHICH_IMPLIES);
  int32_t n = 0;
  for (const AssertionList *s = wit->sources; s != nullptr; s = s->next) n++;
  int32_t sub = 0;
  const PairCheck how{"which_implies", "Which implies", "Which Implies Check Failed", 2};
  const AssertionList *s = wit->sources;
  for (WitnessPrintItem *item = wit->cache->list->head; item != nullptr; item = item->next) {
    char *name = report ? VcName("which_implies_wit", counter, n, &sub,
                                 BranchName(s != nullptr ? s->assertion : nullptr))
                        : nullptr;
    CheckItem(how, item, wit->location, wit->scopes, name, env);
    if (s != nullptr) s = s->next;
  }
}

// ---- Partial solves ---------------------------------------------------------------

void PartialSolveWitCheck(PartialSolveWit *wit, SymbolEnv *env) {
  if (wit == nullptr) return;
  CheckBracket bracket;
  MakeCurrent(wit->location);
  // A call's own partial solve is covered by the call's report entry: it is
  // checked all the same, only neither counted nor recorded here.
  bool report = ReportOn() && !FuncCallContextHasPartial(wit);
  if (report) (*VcCounter(VC_COUNTER_PARTIAL_SOLVE))++;
  int32_t counter = *VcCounter(VC_COUNTER_PARTIAL_SOLVE);
  int32_t line = LocationLine(wit->location);
  bool pure = wit->pure_source != nullptr;
  Assertion *source = pure ? wit->pure_source : wit->print_source;
  AssertionList **targets = pure ? &wit->pure_targets : &wit->print_targets;
  // A folding stop that only the path's facts make is judged as the other
  // checks judge it.
  FoldStopCapture capture;
  auto judged = [&](int32_t ok) {
    return JudgeFoldStop(capture, ok, "partial_solve", source, *targets, wit->location, env);
  };
  Pruned pruned = Pruned::kTargets;
  if (source != nullptr && *targets != nullptr && !AssertionIsInconsistent(source, env)) {
    pruned = PruneConsistent(source, targets, env, wit->scopes, "partial_solve", wit->location);
  }
  if (pruned != Pruned::kTargets) {
    // A refuted source proves it; a path left undecided leaves it unproved.
    wit->result = judged(pruned == Pruned::kDeadSource ? kProved : kUnproved);
    return;
  }
  if (!pure) {
    // Nothing but separation atoms was left, and the solve took those.
    wit->result = kProved;
    if (report) {
      char *name = VcName("partial_solve_wit", counter, 1, nullptr, BranchName(source));
      char *sep = source != nullptr ? SepListToStrInner(source->sep_list, env) : nullptr;
      VcReportRecordAdd(line, name, "(empty)", "NestedSolverPartial", wit->subst_text, "(empty)",
                        "(empty)", sep);
      free(sep);
      free(name);
    }
    return;
  }
  char *name =
      report ? VcNameSuffixed("partial_solve_wit", counter, BranchName(source), "_pure") : nullptr;
  wit->result = judged(VcCheckOne("partial_solve", name, line, AssertionDeepCopy(source),
                                  AssertionListDeepCopy(*targets), env, wit->scopes, 1,
                                  wit->subst_text));
  free(name);
  if (wit->result != kProved && ParasFullAuto) {
    if (!JsonOutput) {
      PartialBranchFailureReport(AssertionDeepCopy(source), AssertionListDeepCopy(*targets), env,
                                 wit->scopes, 2);
    }
    MakeCurrent(wit->location);
    FatalSymexecError("Partial Solve Check Failed");
  }
}

// ---- Safety -----------------------------------------------------------------------

namespace {

// Once proved, a witness nothing prints needs its state no more: the path's
// copy would otherwise live until the function is done.
void ReleaseUnprintedState(SafetyCheckerWit *wit) {
  if (ParasWitnessStatesPrinted || wit->cache.result != kProved) return;
  AssertionFree(wit->assertion);
  wit->assertion = nullptr;
}

}  // namespace

void SafetyCheckerWitCheck(SafetyCheckerWit *wit, SymbolEnv *env) {
  if (wit == nullptr) return;
  CheckBracket bracket;
  MakeCurrent(wit->location);
  // Proved and without a state (settled when made, or released once
  // proved): the answer stands.
  if (wit->assertion == nullptr && wit->cache.result == kProved) return;
  // A condition that holds by evaluation (a constant within its type's
  // range, the commonest kind) needs none of the path's facts, and one that
  // follows from the bounds the facts give as they stand (or from their
  // contradiction) needs no solve of them: the solve works on a copy of the
  // whole state, once per condition.
  if (QuickTargetsHold(nullptr, wit->target, env) == QUICK_YES ||
      (wit->assertion != nullptr &&
       QuickTargetsHold(wit->assertion->prop_list, wit->target, env) == QUICK_YES)) {
    wit->cache.result = kProved;
    ReleaseUnprintedState(wit);
    return;
  }
  FoldStopCapture capture;
  PropList *source = LocalFacts(wit->assertion, env);
  PropList *target = PropListDeepCopy(wit->target);
  int32_t refuted = 0;
  // Bounds settle most overflow conditions, and a refuted branch's facts
  // contradict by their bounds; the solver takes the rest.
  if (QuickTargetsHold(source, target, env) == QUICK_YES) {
    wit->cache.result = kProved;
  } else if (PropStatus(source, target, env, nullptr) == kProved) {
    wit->cache.result = kProved;
  } else if (AssertionIsInconsistent(wit->assertion, env)) {
    wit->cache.result = kProved;
  } else {
    wit->cache.result = kUnproved;
    refuted = PropTargetContradicts(source, target, env);
  }
  if (capture.Caught() && wit->cache.result != kProved && wit->assertion != nullptr) {
    Assertion *goal = AssertionNew();
    goal->prop_list = PropListDeepCopy(wit->target);
    AssertionList *goals = AssertionListPrepend(goal, nullptr);
    wit->cache.result =
        JudgeFoldStop(capture, kUnproved, "safety", wit->assertion, goals, wit->location, env);
    AssertionListFree(goals);
    refuted = 0;
  }
  if (wit->cache.result != kProved && ParasFullAuto) {
    MakeStopLocation(wit->location, nullptr);
    if (refuted) {
      AddErrorHint(
          "Assert/safety path failed because the target proposition contradicts the current "
          "path condition.\n");
    }
    char *left = PropListToUserStr(source, env);
    char *right = PropListToUserStr(target, env);
    AddErrorHint("Left/current props: %s\n", left != nullptr ? left : "");
    AddErrorHint("Right/target props: %s\n", right != nullptr ? right : "");
    free(left);
    free(right);
    PropListFree(source);
    PropListFree(target);
    FatalSymexecError("Safety Check Failed");
  }
  PropListFree(source);
  PropListFree(target);
  ReleaseUnprintedState(wit);
}

// ---- One obligation -------------------------------------------------------------------

int32_t VcCheckOne(const char *kind, const char *vc_name, int32_t line, Assertion *source,
                   AssertionList *targets, SymbolEnv *env, const StringList *scopes,
                   int32_t partial, const char *subst_text) {
  bool inconsistent = source != nullptr && AssertionIsInconsistent(source, env) == 1;
  return CheckOneKnowing(inconsistent, kind, vc_name, line, CheckPair::Owning(source, targets), env,
                         scopes, partial, subst_text);
}

namespace {

int32_t CheckOneKnowing(bool inconsistent, const char *kind, const char *vc_name, int32_t line,
                        CheckPair pair, SymbolEnv *env, const StringList *scopes, int32_t partial,
                        const char *subst_text, SolvedBranch *solved) {
  const Assertion *source = pair.source();
  const AssertionList *targets = pair.targets();
  // The texts are the report's: without it, printing the whole path once
  // per obligation is work nobody reads.
  bool report = ReportOn();
  char *binders = nullptr;
  char *sep = nullptr;
  if (report) {
    binders = BinderText(source, env);
    sep = SepListToStrInner(source->sep_list, env);
  }
  char *mapping = nullptr;
  char *leftover = nullptr;
  char **mapping_out = report ? &mapping : nullptr;
  char **leftover_out = report ? &leftover : nullptr;
  int32_t ok;
  if (inconsistent) {
    // Holds without solving: nothing follows from a refuted source more surely.
    if (report) {
      mapping = xstrdup("(NestedSolver not run; TryEntailFalse succeeded)");
      leftover = PropsTextOrEmpty(source->prop_list, env);
    }
    ok = kProved;
  } else if (solved != nullptr && solved->source != nullptr && !partial && targets != nullptr &&
             targets->next == nullptr) {
    // source and targets are the pair solved->source and target were before
    // the solve.
    BranchBinders binders(source, targets->assertion, report);
    ok = BranchVerdict(solved->source, solved->target, solved->result, binders.remembered,
                       &binders.target_exists, env, mapping_out, leftover_out, false);
  } else if (partial) {
    ok = VcCheckAnyBranchPartial(pair.TakeSource(), pair.TakeTargets(), env, scopes, mapping_out,
                                 leftover_out);
  } else {
    ok = VcCheckAnyBranch(pair.TakeSource(), pair.TakeTargets(), env, scopes, mapping_out,
                          leftover_out);
  }
  if (ok == kProved && strcmp(kind, "which_implies") != 0) {
    VcReportRecordAdd(line, vc_name, binders, partial ? "NestedSolverPartial" : "NestedSolver",
                      subst_text, mapping, leftover, sep);
  }
  free(binders);
  free(sep);
  free(mapping);
  free(leftover);
  return ok;
}

}  // namespace

int32_t VcCheckAnyBranch(Assertion *source, AssertionList *targets, SymbolEnv *env,
                         const StringList *scopes, char **mapping_text, char **leftover_text) {
  return AnyBranch(source, targets, env, scopes, mapping_text, leftover_text, false);
}

int32_t VcCheckAnyBranchPartial(Assertion *source, AssertionList *targets, SymbolEnv *env,
                                const StringList *scopes, char **mapping_text,
                                char **leftover_text) {
  return AnyBranch(source, targets, env, scopes, mapping_text, leftover_text, true);
}

int32_t VcBranchCheck(Assertion *source, Assertion *target, SymbolEnv *env,
                      const StringList *scopes, char **mapping_text, char **leftover_text) {
  return BranchCheck(source, target, env, scopes, mapping_text, leftover_text, false);
}

int32_t VcBranchCheckPartial(Assertion *source, Assertion *target, SymbolEnv *env,
                             const StringList *scopes, char **mapping_text,
                             char **leftover_text) {
  return BranchCheck(source, target, env, scopes, mapping_text, leftover_text, true);
}

// ---- Contradicting targets -------------------------------------------------------------

int32_t PropsBecomeContradictory(const PropList *source, const PropList *target,
                                 SymbolEnv *env) {
  // A prefix of the targets that contradicts the source makes the whole
  // list contradict it, and the whole list is the last prefix: one question
  // over all of it answers for every prefix.
  if (target == nullptr) return 0;
  int32_t quick = QuickFactsRefuted(source, target, env);
  if (quick != QUICK_UNKNOWN) return quick == QUICK_YES ? 1 : 0;
  // The solver needs one list: nodes borrowing both lists' propositions, not
  // a copy of the whole path.
  std::vector<PropList> nodes;
  for (const PropList *list : {source, target}) {
    for (const PropList *n = list; n != nullptr; n = n->next) nodes.push_back({n->prop, nullptr});
  }
  for (size_t i = 0; i + 1 < nodes.size(); ++i) nodes[i].next = &nodes[i + 1];
  PropList *goal = PropListPrepend(PropNewTrue(), PropListEmpty());
  int32_t contradicts = PropStatus(&nodes[0], goal, env, nullptr) == kRefuted;
  PropListFree(goal);
  return contradicts;
}

int32_t TargetBranchContradicts(const Assertion *source, const Assertion *target, SymbolEnv *env,
                                const StringList *scopes) {
  return TargetBranchContradictsSolving(source, target, env, scopes, nullptr);
}

PathReach VcPathReach(const PropList *facts, SymbolEnv *env) {
  // The facts of a path being judged may hold a division by zero (or a shift
  // or width out of range) that only they make: it has no value here, which
  // judges the path for any value of it, and its stop is the caller's.
  FoldStopCapture capture;
  int32_t quick = QuickFactsRefuted(facts, env);
  if (quick == QUICK_YES) return PathReach::kDead;
  if (quick == QUICK_NO || QuickFactsHaveModel(facts, env) == 1) return PathReach::kReachable;
  PropList *truth = PropListPrepend(PropNewTrue(), PropListEmpty());
  int32_t status = kUnproved;
  if (PropEntailHook != nullptr) {
    status = PropStatus(facts, truth, env, nullptr);
  } else {
    // The executor judges paths before any check installs the hooks.
    PropEntailResult *r = PropEntail(facts, truth, env);
    status = r != nullptr ? r->status : kUnproved;
    PropEntailResultFree(r);
  }
  PropListFree(truth);
  return status == kRefuted ? PathReach::kDead : PathReach::kUndecided;
}

char *VcUndecidedPathReason(const char *kind) {
  return xformat(
      "Reason: the solver could neither refute the facts of this %s path nor find values that "
      "satisfy them, so whether the path can be taken is open (linear integer facts are "
      "eliminated over the rationals, which leaves parity and divisibility undecided, as in "
      "2 * x + 2 * y == 7). If the path cannot be taken, the obligation holds: prove it by "
      "hand.\n",
      kind);
}

void VcTargetPrune(Assertion *source, AssertionList **targets, SymbolEnv *env,
                   const StringList *scopes, const char *kind, const SourceLocation *location) {
  if (source == nullptr || targets == nullptr || *targets == nullptr) return;
  if (AssertionIsInconsistent(source, env)) return;
  (void)PruneConsistent(source, targets, env, scopes, kind, location);
}

namespace {

// TargetBranchContradicts; the solve of a pair found not contradicting goes
// to solved when one is given, and a contradiction's path is judged into
// reach when one is given (on the source's facts that were contradicted).
int32_t TargetBranchContradictsSolving(const Assertion *source, const Assertion *target,
                                       SymbolEnv *env, const StringList *scopes,
                                       SolvedBranch *solved, PathReach *reach) {
  if (source == nullptr || target == nullptr) return 0;
  if (PropsBecomeContradictory(source->prop_list, target->prop_list, env)) {
    if (reach != nullptr) *reach = VcPathReach(source->prop_list, env);
    return 1;
  }
  Assertion *s = AssertionDeepCopy(source);
  Assertion *t = AssertionDeepCopy(target);
  StringList *solve_scopes = ScopeListAddUnique(StringListCopy(scopes), "local");
  SolveResult *r = CallSolve(EntailSolveHook, "EntailSolveHook", s, t, solve_scopes, env);
  StringListFree(solve_scopes);
  int32_t contradicts = r != nullptr ? PropsBecomeContradictory(s->prop_list, t->prop_list, env) : 0;
  if (solved != nullptr && contradicts == 0) {
    solved->source = s;
    solved->target = t;
    solved->result = r;
    return 0;
  }
  // The solve's facts follow from the source's: refuting them refutes it.
  if (contradicts != 0 && reach != nullptr) *reach = VcPathReach(s->prop_list, env);
  SolveResultRelease(r, s);
  AssertionFree(s);
  AssertionFree(t);
  return contradicts;
}

// The stop for targets that all contradict the path, or (the path neither
// refuted nor shown reachable, without --full-auto) the same explanation on
// standard error and an obligation left unproved.
Pruned ContradictedTargets(PathReach reach, Assertion *source, AssertionList *targets,
                           SymbolEnv *env, const char *kind, const SourceLocation *location,
                           bool several) {
  if (reach == PathReach::kDead) return Pruned::kDeadSource;
  int32_t line = 0;
  MakeStopLocation(location, &line);
  if (reach == PathReach::kUndecided && !ParasFullAuto) {
    char *headline =
        several ? xformat("every %s post branch at line %d contradicts its path, which the solver "
                          "can neither refute nor show reachable: the obligation is left unproved",
                          kind, line)
                : xformat("the %s proof obligation at line %d contradicts its path, which the "
                          "solver can neither refute nor show reachable: the obligation is left "
                          "unproved",
                          kind, line);
    char *reason = VcUndecidedPathReason(kind);
    VcWarnUnproved(headline, kind, source, targets, reason, env);
    free(headline);
    free(reason);
    return Pruned::kUndecided;
  }
  VcExplainFailure(kind, source, targets, env);
  if (several) {
    AddErrorHint(
        "Reason: every candidate %s post branch contradicts the current symbolic state after "
        "solving. For a return path, check the returned value against Ensure; for an Assert "
        "path, check whether the asserted proposition contradicts the current path condition.\n",
        kind);
    FatalSymexecError(
        "Symbolic execution failed: every %s post branch at line %d became inconsistent after "
        "solving. The annotation or postcondition has no branch compatible with the current "
        "symbolic state.",
        kind, line);
  }
  AddErrorHint(
      "Reason: the %s path is incompatible with the target postcondition after symbolic "
      "simplification. For a return path, check the returned value against Ensure; for an "
      "Assert path, check whether the asserted proposition contradicts the current path "
      "condition.\n",
      kind);
  FatalSymexecError(
      "Symbolic execution failed: the %s proof obligation at line %d became inconsistent after "
      "solving. The generated postcondition contradicts the current path condition; check the "
      "asserted fact, return value, or branch condition.",
      kind, line);
}

Pruned PruneConsistent(Assertion *source, AssertionList **targets, SymbolEnv *env,
                       const StringList *scopes, const char *kind, const SourceLocation *location,
                       SolvedBranch *solved) {
  if (source == nullptr || targets == nullptr || *targets == nullptr) return Pruned::kTargets;
  PathReach reach = PathReach::kReachable;
  if ((*targets)->next == nullptr) {
    if (!TargetBranchContradictsSolving(source, (*targets)->assertion, env, scopes, solved,
                                        &reach)) {
      return Pruned::kTargets;
    }
    return ContradictedTargets(reach, source, *targets, env, kind, location, false);
  }
  AssertionList *all = AssertionListDeepCopy(*targets);
  AssertionList *kept = nullptr;
  AssertionList **tail = &kept;
  AssertionList *node = *targets;
  // The path is reachable only when every contradiction's facts show it.
  PathReach every = PathReach::kReachable;
  while (node != nullptr) {
    AssertionList *next = node->next;
    node->next = nullptr;
    PathReach one = PathReach::kReachable;
    if (TargetBranchContradictsSolving(source, node->assertion, env, scopes, nullptr, &one)) {
      if (one == PathReach::kDead || every == PathReach::kReachable) every = one;
      AssertionListFree(node);
    } else {
      *tail = node;
      tail = &node->next;
    }
    node = next;
  }
  if (kept != nullptr) {
    *targets = kept;
    AssertionListFree(all);
    return Pruned::kTargets;
  }
  // The obligation keeps its targets when it is not stopped.
  *targets = all;
  return ContradictedTargets(every, source, all, env, kind, location, true);
}

}  // namespace
