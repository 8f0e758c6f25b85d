// Specification application, the entailment drivers, prefill evaluation and
// the call failure texts. The partial-solve loops are in
// SymExecutorPartial.cpp.
#include "SymExec/middle_end/SymExecutor.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>

#include "SymExec/SymExec/AutoVcReport.h"
#include "SymExec/SymExec/CexprExec.h"
#include "SymExec/SymExec/CexprExecState.h"
#include "SymExec/SymExec/LocalList.h"
#include "SymExec/SymExec/QuickFacts.h"
#include "SymExec/SymExec/Witness.h"
#include "SymExec/SymExec/WitnessDef/PrintName.h"
#include "SymExec/SymExec/WitnessDef/VCPrintAux.h"
#include "SymExec/Trans/Cexpr.h"
#include "assertions/assertion.h"
#include "assertions/binder.h"
#include "assertions/const_fold.h"
#include "assertions/expr_val.h"
#include "assertions/format_dispatch.h"
#include "assertions/func_spec.h"
#include "assertions/inner_format.h"
#include "assertions/lower_spec.h"
#include "assertions/nameless.h"
#include "assertions/poly_type.h"
#include "assertions/prop.h"
#include "assertions/spec_instance.h"
#include "assertions/type_infer.h"
#include "common/diag.h"
#include "common/hashmap.h"
#include "common/list.h"
#include "common/memory.h"
#include "common/settings.h"
#include "common/trace.h"
#include "compiler/logic_type.h"
#include "frontend/parse_render.h"
#include "semantics/env.h"
#include "smt/entail.h"
#include "strategy/strategy_solver.h"
#include "strategy/unify.h"

// Applies a function specification to a symbolic state: the caller's assertion must entail one
// Require branch, and each Ensure clause joined with what the entailment left over becomes a new
// state. ApplyFuncSpec fills the specification's slots, runs EntailDriver through
// EntailPrecondition, and reads the missing With values back from the solver's mapping.
// PrefillEvaluate sends a call's annotations down the same path as a temporary specification and
// stores the results in the where map that a later application consumes. Shared state is this
// flag, which changes how the drivers solve and what they record, and the three failure texts;
// SymExecutorReset clears both.
int32_t VcCheckingActive = 0;

namespace {

// These three strings are owned here and stay null until a Require branch fails. They are replaced
// together by CallFailureTextsSet and freed together by CallFailureTextsClear, so they describe
// one and the same failure.
char *g_failure_caller = nullptr;
char *g_failure_precondition = nullptr;
char *g_failure_arguments = nullptr;

const char kRule93[] =
    "============================================================================================="
    "";

// Takes ownership of text. The old string is freed first, so text must not be the slot's current
// value; a null text just empties the slot.
void ReplaceText(char **slot, char *text) {
  free(*slot);
  *slot = text;
}

// Adapts ExprValFree to the void pointer signature that HashMapNew expects for freeing values; the
// exist map of a prefill application uses it.
void ExprValRelease(void *value) { ExprValFree(static_cast<ExprVal *>(value)); }

// Builds a new list with "core" in front and leaves scopes untouched: [a, b] gives [core, a, b],
// and a null scopes gives [core]. The caller owns the result.
StringList *CoreThen(const StringList *scopes) {
  StringList *list = StringListCopy(scopes);
  if (list == nullptr) list = StringListNew();
  return StringListPrepend(xstrdup("core"), list);
}

// Existentials can sit in the open group or in the closed binder list, so both have to be empty
// before a target counts as free of them.
bool HasExistentials(const Assertion *a) {
  return BinderGroupSize(&a->exist_list) > 0 || ClosedBinderListSize(&a->closed_exists) > 0;
}

// Substitutes the instantiated existentials of mapping into target.
void SubstMapping(Assertion *target, const HashMap *mapping) {
  // A null mapping means nothing was instantiated and leaves target as it is.
  if (mapping == nullptr) return;
  for (HashMapEntry *e = mapping->newest; e != nullptr; e = e->older) {
    // An entry without a value is a variable the solver knows but did not instantiate; it has to
    // stay in target as a variable.
    if (e->value == nullptr) continue;
    AsrtSubstFreeVar(target, static_cast<int32_t>(HashKeyToInt(e->key)),
                     static_cast<const ExprVal *>(e->value));
  }
}

// Reports the separation atoms left in target after both solvers ran. Nothing is rendered when
// ExecInfoOutput is off, which is how PrefillEvaluate keeps its trial quiet. The two branches
// differ in how the text is split into hints, and the second one also ends with a rule.
void SepFailureHints(const Assertion *target, SymbolEnv *env, bool in_scopes) {
  if (!ExecInfoOutput) return;
  char *seps = SepListToStr(target->sep_list, env);
  if (in_scopes) {
    AddErrorHint("Target assertion cannot be fully solved%s", "\n");
    AddErrorHint("%s%s", seps, "\n");
  } else {
    AddErrorHint("Target assertion cannot be fully solved\n");
    AddErrorHint("The Sep is:\n");
    AddErrorHint("%s\n", seps);
    AddErrorHint("%s\n", kRule93);
  }
  free(seps);
}

// Prints both proposition lists when the solver answered -1. It must run before the driver's
// caller releases the two sides, since the text is rendered from them here.
void RefutedHints(const Assertion *source, const Assertion *target, SymbolEnv *env) {
  if (!ExecInfoOutput) return;
  char *s = PropListToStr(source->prop_list, env);
  char *t = PropListToStr(target->prop_list, env);
  AddErrorHint("SMT find a False Prop%s", "\n");
  AddErrorHint("Source Proposition is:%s", "\n");
  AddErrorHint("%s%s", s, "\n");
  AddErrorHint("Target Proposition is:%s", "\n");
  AddErrorHint("%s%s", t, "\n");
  AddErrorHint("%s%s", kRule93, "\n");
  free(s);
  free(t);
}

// The shared body of the two drivers. in_scopes: the library variant (scopes
// as given while checking, witness recorded in both modes).
SolveResult *EntailDriver(Assertion *source, Assertion *target, const BinderGroup *extra,
                          const StringList *scopes, SymbolEnv *env, bool in_scopes) {
  // The sides as they came in serve only the partial-solve witness, which a
  // check outside the scopes does not record. They share their facts with
  // the sides: the solvers copy a fact list before they edit it.
  const bool record = !VcCheckingActive || in_scopes;
  // Both copies have to be taken before the first solver call, because the solvers edit source and
  // target in place and the witness needs the sides as they were.
  Assertion *source0 = record ? AssertionCopySharingFacts(source) : nullptr;
  Assertion *target0 = record ? AssertionCopySharingFacts(target) : nullptr;
  SolveResult *r;
  if (in_scopes) {
    // The in-scopes variant uses the scopes exactly as given while checking and goes through the
    // core entry point otherwise. The other variant always calls one function and passes the mode
    // as a 0 or 1 argument.
    r = VcCheckingActive ? solveEntailmentInScopes(source, target, env, scopes)
                         : solveEntailmentWithCore(source, target, env, scopes);
  } else {
    r = solveEntailmentCoreOpt(source, target, env, scopes, VcCheckingActive ? 0 : 1,
                               const_cast<BinderGroup *>(extra));
  }
  // The solver reports instantiated existentials in its mapping; writing them into target here
  // lets the steps below see values instead of variables.
  if (r != nullptr) SubstMapping(target, r->exist_mapping);
  // Unification runs only if something is left for it: separation atoms, existentials, or
  // function-pointer specifications. A target with none of these goes straight on to its
  // propositions.
  if (target->sep_list != nullptr || HasExistentials(target) ||
      !FPSpecListIsEmpty(target->fp_spec_list)) {
    SolveResult *u = unifySolveEntailment(source, target, env);
    if (u != nullptr) {
      // The unifier takes solved atoms out of the target but leaves the
      // instantiated variables in its remaining propositions.
      SubstMapping(target, u->exist_mapping);
      // The second mapping is folded into r, so that later readers, such as the With inference in
      // ApplyFuncSpec, find the instantiations of both solvers in one place. After that u can be
      // freed.
      SolveResultAbsorbMapping(r, u, target);
      SolveResultFree(u);
    }
  }
  // An atom still in the target means the source does not provide that memory, so the entailment
  // fails whatever the propositions say. On this path, as on every null return, source and target
  // stay with the caller.
  if (target->sep_list != nullptr) {
    SepFailureHints(target, env, in_scopes);
    AssertionFree(source0);
    AssertionFree(target0);
    SolveResultFree(r);
    return nullptr;
  }
  // Called for its effect on the two sides; the result object is not needed. It runs before the
  // propositions are compared, so the check below sees the sides as it leaves them.
  SolveResultFree(solveEntailmentTagcancel(source, target, env));
  // Targets the bounds of consistent facts give are proved without the
  // solver, with no residue (the solver treats a refuted source its own
  // way). Otherwise facts that say again what an earlier one says change
  // nothing but the solver's work (an invariant's i + k <= n + k for every k).
  int32_t status = 1;
  PropList *undecided = nullptr;  // status 0: what the solver left, if it says
  // Status starts at 1, so a quick yes skips the solver and counts as proved. Any other quick
  // answer is not a refusal, it only sends the question on to PropEntail.
  if (QuickTargetsFollow(source->prop_list, target->prop_list, env) != QUICK_YES) {
    PropList *facts = QuickCondensed(source->prop_list, env);
    PropEntailResult *check = PropEntail(facts, target->prop_list, env);
    PropListFree(facts);
    status = check->status;
    // Only three answers have a meaning below: 1 proved, 0 undecided, -1 refuted. Another value
    // would otherwise fall through and be treated as proved, so it stops the run.
    if (status != 1 && status != 0 && status != -1) {
      PropEntailResultFree(check);
      FatalInternalError("PropEntail answered status %d", status);
    }
    // The swap moves the list out of check and leaves null behind, so freeing check does not free
    // the propositions that become the residue.
    if (status == 0) std::swap(undecided, check->residual);
    PropEntailResultFree(check);
  }
  // A refuted target is a failure even though all memory was matched; ApplyFuncSpec then tries its
  // next Require branch.
  if (status == -1) {
    RefutedHints(source, target, env);
    AssertionFree(source0);
    AssertionFree(target0);
    SolveResultFree(r);
    return nullptr;
  }
  // The first solver's failure is acted on only here, after the hints above had their chance to
  // report leftover atoms or a refuted proposition.
  if (r == nullptr) {
    PropListFree(undecided);
    AssertionFree(source0);
    AssertionFree(target0);
    return nullptr;
  }
  // Status 0 is accepted only because its residue becomes a witness that the
  // checks decide; a residue the service did not list is the whole target.
  PropList *residue = nullptr;
  // With status 1 the residue stays null, meaning nothing is left to prove. With status 0 the list
  // built here is owned by this function until it goes to the witness or is freed.
  if (status == 0) {
    residue = undecided != nullptr ? undecided : PropListDeepCopy(target->prop_list);
  }
  WitnessSet *set = WitnessSetNew();
  if (record) {
    // The recorded scopes are the given list only for an in-scopes check; in every other recorded
    // case "core" is put in front, so scopes [a] are recorded as [core, a].
    StringList *recorded = (in_scopes && VcCheckingActive) ? StringListCopy(scopes)
                                                            : CoreThen(scopes);
    // The two originals and the residue are handed over to the witness, which is why this branch
    // frees none of them while the other branch frees all three.
    set->partial_solve = PartialSolveWitFromSolve(source0, target0, source, target, r, residue,
                                                  recorded, env);
  } else {
    // Checking: nothing is recorded, so the caller (the branch check) must
    // examine the target's propositions itself.
    PropListFree(residue);
    AssertionFree(source0);
    AssertionFree(target0);
  }
  AssertionFree(r->residual);
  // On success source itself becomes the residual, so the caller must not free it and finds what
  // the target did not consume in r. Target still belongs to the caller.
  r->residual = source;
  r->witnesses = WitnessSetMerge(set, r->witnesses);
  return r;
}

// Lists the bindings by position, one line for each index up to the longer of the two lists. With
// parameters p and q and a single argument 5 it gives "argument 1: p <- 5" and "argument 2: q <-
// <missing argument>"; a surplus argument is shown under the name "<extra argument>". This way a
// count mismatch can still be printed.
std::string ArgumentLines(const FuncSpec *spec, const ExprValList *args, SymbolEnv *env) {
  size_t params = ClosedBinderListSize(&spec->param_binders);
  size_t count = static_cast<size_t>(ExprValListLength(args));
  if (params == 0 && count == 0) return "  <no arguments>\n";
  std::string out;
  const ExprValListNode *node = args != nullptr ? args->head : nullptr;
  for (size_t i = 0; i < std::max(params, count); i++) {
    const char *name = "<extra argument>";
    if (i < params) {
      name = ClosedBinderListAt(const_cast<ClosedBinderList *>(&spec->param_binders), i)->name;
    }
    char *value = nullptr;
    if (node != nullptr) {
      value = ExprValToStrInner(node->value, env);
      node = node->next;
    }
    char *line = xformat("  argument %zu: %s <- %s\n", i + 1, name != nullptr ? name : "?",
                         value != nullptr ? value : "<missing argument>");
    out += line;
    free(line);
    free(value);
  }
  return out;
}

// Slots are numbered With variables first, then parameters. With two With variables, index 1 is
// the second With variable and index 3 is the parameter at position 1. ApplyFuncSpec uses the same
// layout when it adds with_count to a position.
const char *SlotName(const SpecArgs *args, size_t index) {
  FuncSpec *spec = const_cast<FuncSpec *>(args->spec);
  size_t w = ClosedBinderListSize(&spec->with_binders);
  const ClosedBinder *b = index < w ? ClosedBinderListAt(&spec->with_binders, index)
                                    : ClosedBinderListAt(&spec->param_binders, index - w);
  return b->name != nullptr ? b->name : "?";
}

// Index of the binder called name, or -1.
long FindBinder(const ClosedBinderList *list, const char *name) {
  size_t n = ClosedBinderListSize(list);
  for (size_t i = 0; i < n; i++) {
    const ClosedBinder *b = ClosedBinderListAt(const_cast<ClosedBinderList *>(list), i);
    if (b->name != nullptr && strcmp(b->name, name) == 0) return static_cast<long>(i);
  }
  return -1;
}

// Puts a type from the where map into the slot of the type binder with that name. The kind
// inferred for the type must equal the kind the binder declares; an unknown name, a different kind
// or a refused assignment stops the run.
void AssignTypeArgument(SpecArgs *args, const FuncSpec *spec, const char *name,
                        const PolyType *type, SymbolEnv *env) {
  long index = FindBinder(&spec->type_binders, name);
  if (index < 0) {
    FatalSymexecError("Cannot find the %s %s in the selected spec", "type parameter", name);
  }
  const ClosedBinder *binder =
      ClosedBinderListAt(const_cast<ClosedBinderList *>(&spec->type_binders), index);
  CoreType *core = CoreTypeFromPolyType(type);
  Atype *atype = AtypeFromCoreType(core, env);
  Kind *kind = AtypeInferKind(atype);
  CoreKind *frozen = KindFreeze(kind);
  // Kinds are compared in frozen form, and the temporaries are released before the verdict is
  // used, so that both outcomes share one cleanup.
  bool same = binder->sort == BINDER_TYPE && CoreKindEqual(frozen, binder->kind);
  CoreKindRelease(frozen);
  KindRelease(kind);
  AtypeRelease(atype);
  if (!same) {
    CoreTypeRelease(core);
    FatalSymexecError("Type argument %s has incompatible kind", name);
  }
  bool ok = SpecArgsSetType(args, static_cast<size_t>(index), core);
  CoreTypeRelease(core);
  if (!ok) FatalSymexecError("Invalid type argument %s", name);
}

}  // namespace

// Brings the shared state back to its starting values: no failure texts and checking off. A run
// that begins without this would still see the texts of the previous one.
void SymExecutorReset() {
  CallFailureTextsClear();
  VcCheckingActive = 0;
}

// ---- Step outcomes ----------------------------------------------------------

ExecOutcome *ExecOutcomeNew(AssertionList *states, WitnessSet *witnesses) {
  ExecOutcome *outcome = static_cast<ExecOutcome *>(xmalloc(sizeof(ExecOutcome)));
  ExecOutcomeSet(outcome, states, witnesses);
  return outcome;
}

// Overwrites both fields without freeing what they held. ExecOutcomeNew depends on that, since it
// calls this on memory that is not yet initialised; on a filled outcome the old lists must be
// moved or freed first.
void ExecOutcomeSet(ExecOutcome *outcome, AssertionList *states, WitnessSet *witnesses) {
  outcome->states = states;
  outcome->witnesses = witnesses;
}

// Consumes second: its states are appended behind those of first, its witnesses are merged in, and
// its shell is freed. Either side may be null, in which case the other comes back unchanged.
// Callers must go on with the returned pointer alone.
ExecOutcome *ExecOutcomeMerge(ExecOutcome *first, ExecOutcome *second) {
  if (first == nullptr) return second;
  // Merging an outcome with itself would append a list to itself and then free the struct being
  // returned.
  if (second == nullptr || second == first) return first;
  first->states = AssertionListConcat(first->states, second->states);
  if (first->witnesses == nullptr) {
    first->witnesses = second->witnesses;
  } else if (second->witnesses != nullptr) {
    first->witnesses = WitnessSetMerge(first->witnesses, second->witnesses);
  }
  free(second);
  return first;
}

void ExecOutcomeFree(ExecOutcome *outcome) {
  if (outcome == nullptr) return;
  AssertionListFree(outcome->states);
  WitnessSetFree(outcome->witnesses);
  free(outcome);
}

// ---- Internal specifications ------------------------------------------------

FuncSpec *InternalSpecNew(BinderGroup *with, AssertionList *require, AssertionList *ensure,
                          ExprVal *ret) {
  FuncSpec *spec = NewFuncSpec("default");
  BinderGroup empty;
  BinderGroupInit(&empty);
  // The new specification already has a With list, which is released before the one made from the
  // group takes its place.
  ClosedBinderListFree(&spec->with_binders);
  ClosedBinderListFromGroup(&spec->with_binders, with);
  spec->with_count = BinderGroupSize(with);
  AssertionListFoldGivenIntoContext(require);
  AssertionListFoldGivenIntoContext(ensure);
  for (AssertionList *lists[] = {require, ensure}; AssertionList *list : lists) {
    for (AssertionList *n = list; n != nullptr; n = n->next) {
      if (n->assertion != nullptr && with != nullptr) {
        // Each clause gets the With variables among its context binders before the binders are
        // closed below, so the clause bodies and the specification agree on which variables are
        // bound outside them.
        BinderGroupMerge(&n->assertion->context_binders, with);
      }
    }
  }
  spec->require = require;
  spec->post.ensure = ensure;
  if (ret != nullptr) {
    SpecReturnInitExpr(&spec->post.ret, ret);
  } else {
    SpecReturnInitNone(&spec->post.ret);
  }
  // This must come after require, ensure and the return are in place, because it works on the
  // whole specification. The empty group stands in for the binder kinds an internal specification
  // does not have.
  FuncSpecCloseBinders(spec, &empty, with != nullptr ? with : &empty, &empty, 0);
  BinderGroupFree(with);
  return spec;
}

// ---- Entailment drivers -----------------------------------------------------

SolveResult *EntailPrecondition(Assertion *source, Assertion *target, const BinderGroup *extra,
                                const StringList *scopes, SymbolEnv *env) {
  return EntailDriver(source, target, extra, scopes, env, false);
}

SolveResult *EntailPreconditionPlain(Assertion *source, Assertion *target,
                                     const StringList *scopes, SymbolEnv *env) {
  return EntailDriver(source, target, nullptr, scopes, env, false);
}

// Unlike the other two entry points, this one records a partial-solve witness even while
// VcCheckingActive is set.
SolveResult *EntailPreconditionInScopes(Assertion *source, Assertion *target,
                                        const StringList *scopes, SymbolEnv *env) {
  return EntailDriver(source, target, nullptr, scopes, env, true);
}

// Packs one solve into a witness: the sides before solving, the frame left of the source, and what
// remains to be proved. It takes over source0, target0, residual and scopes, and only copies from
// source and target. A null result is accepted and counts as no mapping and no binders.
PartialSolveWit *PartialSolveWitFromSolve(Assertion *source0, Assertion *target0,
                                          Assertion *source, const Assertion *target,
                                          const SolveResult *result, PropList *residual,
                                          StringList *scopes, SymbolEnv *env) {
  // The target's function-pointer specifications and existentials that
  // unification left stay in the residue, so the checks still see them.
  Assertion *residue = AssertionDeepCopy(target);
  PropListFree(residue->prop_list);
  // The copied propositions give way to the undecided ones, so a null residual leaves a residue
  // with no propositions at all.
  residue->prop_list = residual;
  Assertion *frame = AssertionCopySharingFacts(source);
  const HashMap *mapping = result != nullptr ? result->exist_mapping : nullptr;
  // The ids are collected up front, so the loop does not walk the binder list of target0 while
  // substitution is changing that assertion.
  IdList *ids = BinderGroupIdList(&target0->exist_list);
  for (IdList *n = ids; n != nullptr; n = n->next) {
    int found = 0;
    void *value = mapping != nullptr
                      ? HashMapFind(mapping, IntToHashKey(static_cast<int32_t>(n->id)), &found)
                      : nullptr;
    if (value != nullptr) {
      // The original target gets the same instantiations as the solved one. If existential 7 was
      // mapped to x + 1, both speak of x + 1 and the witness stays consistent with its frame and
      // residue.
      AsrtSubstFreeVar(target0, static_cast<int32_t>(n->id), static_cast<const ExprVal *>(value));
    }
  }
  IdListFree(ids);
  // Existentials that the solved target still has, including ones added while solving, need a
  // binder in the original target as well, since the substituted values may mention them.
  BinderGroupMerge(&target0->exist_list, &target->exist_list);
  BinderGroup none;
  BinderGroupInit(&none);
  PartialSolveWit *wit = PartialSolveWitNew(source0, target0, frame, residue,
                                            result != nullptr ? &result->binders : &none, scopes,
                                            env);
  return wit;
}

// ---- Failure texts and hints ------------------------------------------------

const char *CallFailureCallerText() { return g_failure_caller; }
const char *CallFailurePreconditionText() { return g_failure_precondition; }
const char *CallFailureArgumentText() { return g_failure_arguments; }

// Renders the failure at once instead of keeping pointers, because ApplyFuncSpec frees its
// branches soon afterwards. Each call replaces the previous texts, so after several failing
// Require branches the last one is reported.
void CallFailureTextsSet(const Assertion *caller, const Assertion *precondition,
                         const FuncSpec *spec, const ExprValList *args, SymbolEnv *env) {
  ReplaceText(&g_failure_caller, caller != nullptr
                                     ? AssertionToStr(const_cast<Assertion *>(caller), env)
                                     : xstrdup("<no caller assertion>"));
  ReplaceText(&g_failure_precondition,
              precondition != nullptr
                  ? AssertionToStr(const_cast<Assertion *>(precondition), env)
                  : xstrdup("<no callee precondition>"));
  ReplaceText(&g_failure_arguments, xstrdup(ArgumentLines(spec, args, env).c_str()));
}

// Assembles the hints as a reason, the argument bindings, the precondition and the caller state.
// Texts that were not set are left out, so with no recorded failure the result is the opening
// sentence alone.
std::vector<std::string> CallFailureHintTexts() {
  std::vector<std::string> texts;
  texts.emplace_back(
      "Function call failed because the caller assertion does not entail the callee Require "
      "assertion after substituting actual arguments.\n");
  if (g_failure_arguments != nullptr) {
    texts.push_back(std::string("Function call argument bindings:\n") + g_failure_arguments);
  }
  if (g_failure_precondition != nullptr) {
    texts.push_back(std::string("Callee precondition after substituting actual arguments:\n") +
                    g_failure_precondition + "\n");
  }
  if (g_failure_caller != nullptr) {
    texts.push_back(std::string("Caller current assertion:\n") + g_failure_caller + "\n");
  }
  return texts;
}

// The counterpart of CallFailureHintTexts for memory operations. It reads the same stored texts
// under other headings and leaves out the argument bindings. A null operation gets a general
// wording.
std::vector<std::string> MemoryFailureHintTexts(const char *operation) {
  std::vector<std::string> texts;
  texts.push_back(std::string(operation != nullptr ? operation
                                                   : "Internal specification application") +
                  " failed because the current assertion does not entail the required memory "
                  "assertion.\n");
  if (g_failure_precondition != nullptr) {
    texts.push_back(std::string("Required memory assertion:\n") + g_failure_precondition + "\n");
  }
  if (g_failure_caller != nullptr) {
    texts.push_back(std::string("Current assertion:\n") + g_failure_caller + "\n");
  }
  return texts;
}

void CallFailureHintsPrint() {
  // The text goes through "%s" because rendered assertions may contain a percent sign, which must
  // not be read as a format directive.
  for (const std::string &text : CallFailureHintTexts()) AddErrorHint("%s", text.c_str());
}

void MemoryFailureHintsPrint(const char *operation) {
  for (const std::string &text : MemoryFailureHintTexts(operation)) AddErrorHint("%s", text.c_str());
}

void CallFailureTextsClear() {
  ReplaceText(&g_failure_caller, nullptr);
  ReplaceText(&g_failure_precondition, nullptr);
  ReplaceText(&g_failure_arguments, nullptr);
}

// ---- Applying specifications ------------------------------------------------

void WithArgCheck(SpecArgs *args, size_t index, const ExprVal *value, const Assertion *caller,
                  const BinderGroup *extra, SymbolEnv *env) {
  const char *name = SlotName(args, index);
  if (!ExprValIsLocallyClosed(value)) {
    FatalSymexecError("With argument %s contains an unbound index", name);
  }
  Assertion *c = const_cast<Assertion *>(caller);
  IdList *ids = ExprValFreeVars(value, env);
  for (IdList *n = ids; n != nullptr; n = n->next) {
    int32_t id = static_cast<int32_t>(n->id);
    // Ids for which Not_Addr is false need no binder in the caller and are passed over; all others
    // must be bound by the caller or by extra.
    if (!Not_Addr(id, env)) continue;
    if (c != nullptr && AssertionFindBinder(c, id) != nullptr) continue;
    if (extra != nullptr && BinderGroupFindById(const_cast<BinderGroup *>(extra), id) != nullptr) {
      continue;
    }
    IdListFree(ids);
    FatalSymexecError("With argument %s references out-of-scope value %d", name, id);
  }
  IdListFree(ids);
  IdList *types = ExprValCollectTypeVars(value, env);
  for (IdList *n = types; n != nullptr; n = n->next) {
    int32_t id = static_cast<int32_t>(n->id);
    // Type variables are looked up in the caller's context binders alone; extra is not consulted
    // for them, and without a caller any type variable is out of scope.
    if (c != nullptr && BinderGroupFindById(&c->context_binders, id) != nullptr) continue;
    IdListFree(types);
    FatalSymexecError("With argument %s references out-of-scope type %d", name, id);
  }
  IdListFree(types);
  BinderGroup empty;
  BinderGroupInit(&empty);
  LexicalScope context, given, exists, more;
  // The scopes are chained from the outside in: context, given, existentials, extra. Inference
  // starts at the innermost one and so sees all four groups. Missing groups are replaced by an
  // empty one, which keeps the chain the same length.
  LexicalScopeInitGroup(&context, c != nullptr ? &c->context_binders : &empty, nullptr);
  LexicalScopeInitGroup(&given, c != nullptr ? &c->given_vars : &empty, &context);
  LexicalScopeInitGroup(&exists, c != nullptr ? &c->exist_list : &empty, &given);
  LexicalScopeInitGroup(&more, extra != nullptr ? extra : &empty, &exists);
  Atype *got = ExprValInferType(value, env, &more);
  CoreType *want_core = SpecArgsTermType(args, index);
  Atype *want = AtypeFromCoreType(want_core, env);
  CoreTypeRelease(want_core);
  // Types are compared up to the names of bound variables. A value whose type cannot be inferred
  // is refused like one of the wrong type.
  if (got == nullptr || !AtypeAlphaEqual(want, got)) {
    char *w = LogicTypeToString(want);
    char *g = got != nullptr ? LogicTypeToString(got) : nullptr;
    FatalSymexecError("With argument %s has incompatible type: expected %s, got %s", name, w,
                      g != nullptr ? g : "<unknown>");
  }
  AtypeRelease(want);
  AtypeRelease(got);
  if (!SpecArgsSetTerm(args, index, value)) {
    FatalSymexecError("Conflicting assignment for spec argument %s", name);
  }
}

// Runs one application from slots to resulting states. On success it frees caller and returns the
// new states with their witnesses; on null no Require branch was entailed, caller still belongs to
// the calling code, and the failure texts describe the last branch tried. Bad annotations or
// arguments stop the run instead of returning null.
SpecApplyResult *ApplyFuncSpec(Assertion *caller, SymbolEnv *env, const CTypeList *params,
                               const FuncSpec *spec, HashMap *where, const ExprValList *args,
                               int32_t mode, const StringList *scopes) {
  // A folding stop that only the caller's facts make (x / 0 with x known,
  // on a path the solver may not refute) leaves its term without a value
  // here, and the path is judged once the application is done: shown
  // taken, the run stops as folding stops it; otherwise the answer stands,
  // since what the solve derived holds for any value of the operation, and
  // the checks of the path judge it again.
  FoldStopCapture capture;
  // Has to run on both ways out and while caller is still alive, since the caught stop is judged
  // against the caller's facts.
  auto judge = [&] {
    if (capture.Caught()) (void)JudgeCaughtFoldStop(capture, caller, env);
  };
  FuncSpec *f = const_cast<FuncSpec *>(spec);
  size_t type_count = ClosedBinderListSize(&f->type_binders);
  size_t with_count = ClosedBinderListSize(&f->with_binders);
  size_t param_count = ClosedBinderListSize(&f->param_binders);
  SpecArgs *slots = SpecArgsNew(spec);

  // Type arguments, then With variables and parameters named in where(...).
  if (where != nullptr) {
    for (HashMapEntry *e = where->newest; e != nullptr; e = e->older) {
      const InstValue *v = static_cast<const InstValue *>(e->value);
      if (v == nullptr || v->tag != INST_VALUE_TYPE) continue;
      // Map keys carry a two-character prefix, "t:" for types and "v:" for values, as
      // PrefillEvaluate writes them; adding 2 skips it, so "t:A" names the binder A.
      AssignTypeArgument(slots, spec, static_cast<const char *>(e->key) + 2, v->type, env);
    }
  }
  // Types cannot be inferred from the Require assertion here, so every type slot must be filled by
  // now. The term checks below also ask the slots for expected types.
  for (size_t i = 0; i < type_count; i++) {
    if (slots->types[i] == nullptr) {
      FatalSymexecError("Need to Fill the Type Arguments: %s",
                        ClosedBinderListAt(&f->type_binders, i)->name);
    }
  }
  if (where != nullptr) {
    for (HashMapEntry *e = where->newest; e != nullptr; e = e->older) {
      const InstValue *v = static_cast<const InstValue *>(e->value);
      if (v == nullptr || v->tag != INST_VALUE_EXPR) continue;
      const char *name = static_cast<const char *>(e->key) + 2;
      long index = FindBinder(&f->with_binders, name);
      if (index < 0) {
        // A name that is no With variable may still be a parameter. Its slot lies behind the With
        // slots: with two With variables, the first parameter is slot 2.
        long p = FindBinder(&f->param_binders, name);
        if (p < 0) {
          FatalSymexecError("Cannot find the %s %s in the selected spec", "With variable", name);
        }
        index = static_cast<long>(with_count) + p;
      }
      WithArgCheck(slots, static_cast<size_t>(index), v->expr, caller, nullptr, env);
    }
    // The entries are used up here. The map itself still belongs to the calling code, but it comes
    // back empty, and values read from it must not be used after this point.
    HashMapClear(where);
  }

  // Actual arguments against the specification's parameters and the signature.
  const char *count_message =
      "Function argument count does not match the selected specification and signature";
  const CTypeList *q = params;
  size_t position = 0;
  for (const ExprValListNode *n = args != nullptr ? args->head : nullptr; n != nullptr;
       n = n->next) {
    // Arguments, signature and specification are walked in step and must all end together. Two
    // arguments against a signature of three leave q non-null after the loop, and a third argument
    // against two parameters is stopped here.
    if (position >= param_count || q == nullptr) FatalSymexecError("%s", count_message);
    // The slot may already hold a value given through where(...); a refusal to set it is reported
    // as a conflict between the two.
    if (!SpecArgsSetTerm(slots, with_count + position, n->value)) {
      FatalSymexecError("Conflicting function argument %s",
                        ClosedBinderListAt(&f->param_binders, position)->name);
    }
    position++;
    q = q->next;
  }
  if (q != nullptr || position != param_count) FatalSymexecError("%s", count_message);

  // Fresh existentials for the With variables left to inference.
  BinderGroup fresh;
  BinderGroupInit(&fresh);
  // One element more than needed keeps the allocation size above zero when there are no With
  // variables.
  int32_t *fresh_ids = static_cast<int32_t *>(xmalloc(sizeof(int32_t) * (with_count + 1)));
  // The fresh variables go into a copy. The real slots keep their gaps until the solve has
  // produced values, and these are what the postcondition is later built from.
  SpecArgs *trial = SpecArgsCopy(slots);
  for (size_t j = 0; j < with_count; j++) {
    fresh_ids[j] = 0;
    // A slot that already has a value keeps fresh id 0, which the inference loop further down
    // reads as nothing to infer.
    if (slots->terms[j] != nullptr) continue;
    CoreType *type = SpecArgsTermType(slots, j);
    const char *name = ClosedBinderListAt(&f->with_binders, j)->name;
    LogicVar *var = EnvNewLogicVar(LOGIC_USER_EXISTS, name, env);
    LogicVarTypeSetMono(var, CoreTypeRetain(type));
    BinderGroupAddTerm(&fresh, var->id, name, type);
    fresh_ids[j] = var->id;
    ExprVal *ref = ExprValNewVar(var->id);
    SpecArgsSetTerm(trial, j, ref);
    ExprValFree(ref);
  }
  SpecPreInstance *pre = SpecArgsInstantiate(trial, env);
  AssertionList *branches = pre->require;
  // The branches are taken out of the instance first, so freeing it leaves them alive.
  pre->require = nullptr;
  SpecPreInstanceFree(pre);
  SpecArgsFree(trial);
  // Each branch gets binders of its own, so the variables it binds cannot clash with those of the
  // caller's state in the solve.
  AsrtListFreshenBinders(branches, env);
  for (AssertionList *n = branches; n != nullptr; n = n->next) {
    Assertion *a = n->assertion;
    // The trial terms mention the fresh variables, so each branch must bind them as existentials;
    // that makes the solver look for their values.
    BinderGroupMergeFront(&a->exist_list, &fresh);
    LocalListFree(a->local_list);
    a->local_list = LocalListNew();
    AssertionTypeCheck(a, env);
  }

  // The first Require branch the caller state entails wins.
  SolveResult *solve = nullptr;
  Assertion *matched = nullptr;
  // The copies of the caller share its facts: the state a store or call
  // leaves keeps the path's facts without copying them.
  for (AssertionList *n = branches; n != nullptr && solve == nullptr; n = n->next) {
    // Solving edits both sides, so each attempt works on its own copies and a failed branch leaves
    // nothing behind for the next one.
    Assertion *source = AssertionCopySharingFacts(caller);
    Assertion *target = AssertionDeepCopy(n->assertion);
    solve = EntailPrecondition(source, target, &fresh, scopes, env);
    AssertionFree(target);
    if (solve != nullptr) {
      // The target was changed by the solve, so the witness gets a new copy of the branch as it
      // was stated. The source is not freed here because it is now the residual of the solve.
      matched = AssertionDeepCopy(n->assertion);
      break;
    }
    AssertionFree(source);
    CallFailureTextsSet(caller, n->assertion, spec, args, env);
  }
  AssertionListFree(branches);
  if (solve == nullptr) {
    BinderGroupFree(&fresh);
    SpecArgsFree(slots);
    free(fresh_ids);
    judge();
    return nullptr;
  }

  // The inferred With variables, from the solve's exist mapping.
  for (size_t j = 0; j < with_count; j++) {
    if (fresh_ids[j] == 0) continue;
    int found = 0;
    // The values are looked up by the id of the fresh variable, not by slot. Say slot 1 got
    // variable 40: the mapping's value for 40 goes into slot 1.
    void *value = solve->exist_mapping != nullptr
                      ? HashMapFind(solve->exist_mapping, IntToHashKey(fresh_ids[j]), &found)
                      : nullptr;
    const char *name = ClosedBinderListAt(&f->with_binders, j)->name;
    // The solve can succeed without fixing a variable, for example one that the Require assertion
    // never mentions. Without a value the postcondition cannot be built, so the run stops with
    // advice on where to bind it.
    if (value == nullptr) {
      AddErrorHint(
          "Function call failed because a With variable was not inferred from the callee Require "
          "assertion.\n");
      AddErrorHint("Uninstantiated With variable: %s\n", name);
      AddErrorHint("Selected spec: %s\n", f->name != nullptr ? f->name : "?");
      AddErrorHint(
          "Bind this variable in the call's where(...) annotation, or make the callee Require "
          "assertion determine it.\n");
      FatalSymexecError(
          "with variable %s not instantiated from the callee Require assertion; bind it in "
          "where(...) instead",
          name);
    }
    // An inferred value passes the same checks as a written one. The binders of the solve are
    // given as extra scope, because the value may mention variables the solve introduced.
    WithArgCheck(slots, j, static_cast<const ExprVal *>(value), caller, &solve->binders, env);
  }
  free(fresh_ids);

  // Instantiated a second time, now from the real slots, so the postcondition speaks of the
  // inferred values and not of the fresh variables.
  SpecPreInstance *instance = SpecArgsInstantiate(slots, env);
  FuncSpecReturnToFreeVar(&instance->post, env);
  SpecReturnOpen opened;
  FuncSpecOpenReturn(&opened, &instance->post, env);
  for (AssertionList *n = opened.ensure; n != nullptr; n = n->next) {
    AssertionTypeCheck(n->assertion, env);
  }

  SpecApplyResult *answer = static_cast<SpecApplyResult *>(xmalloc(sizeof(SpecApplyResult)));
  answer->exist_map = nullptr;
  answer->res = FuncCallExecResNew();
  // The result comes with a witness set of its own, which is released before the one from the
  // solve takes its place. Clearing the pointer in solve then prevents a second release.
  WitnessSetFree(answer->res->witnesses);
  answer->res->witnesses = solve->witnesses != nullptr ? solve->witnesses : WitnessSetNew();
  solve->witnesses = nullptr;

  for (AssertionList *n = opened.ensure; n != nullptr; n = n->next) {
    Assertion *post = AssertionDeepCopy(n->assertion);
    free(post->spec_name);
    post->spec_name = caller->spec_name != nullptr ? xstrdup(caller->spec_name) : nullptr;
    free(post->branch_name);
    post->branch_name = caller->branch_name != nullptr ? xstrdup(caller->branch_name) : nullptr;
    for (size_t i = 0; i < BinderGroupSize(&post->exist_list); i++) {
      // The marks are set before the frame is merged in, so they cover the existentials of the
      // Ensure clause and not those of the caller's state.
      ExistOriginNoteFromCall(BinderGroupAt(&post->exist_list, i)->id);
    }
    Assertion *frame = AssertionCopySharingFacts(solve->residual);
    // The frame may mention variables that the solve opened; they have to be bound in it before it
    // is joined to the postcondition.
    BinderGroupMerge(&frame->exist_list, &solve->binders);
    post = AssertionMerge(post, frame);
    Assertion *empty = AssertionNew();
    // Solving against an empty target is done for its effect on post, so both the result and the
    // empty side are dropped.
    SolveResultFree(solveEntailmentPost(post, empty, env));
    AssertionFree(empty);
    Assertion *source = AssertionCopySharingFacts(caller);
    // Runs against a copy of the state before the call; again only the change to post is kept.
    SolveResultFree(solveEntailmentPcancel(source, post, env));
    AssertionFree(source);
    // Pruning comes last, when the state is complete, and is told about the return expression, so
    // that an existential used only by the returned value is kept.
    AssertionPruneUnusedExistsWith(post, opened.ret, env);
    BinderGroup binders;
    BinderGroupCopy(&binders, &solve->binders);
    answer->res->outcomes = FuncCallExecValAppend(answer->res->outcomes, post,
                                                  ExprValDeepCopy(opened.ret), nullptr, binders);
  }

  // A prefill application only wants the With values, so it records no call witness and frees what
  // a witness would have taken over.
  if (mode == APPLY_MODE_PREFILL) {
    answer->exist_map = HashMapNew(IntKeyHash, IntKeyEqual, IntKeyNoFree, ExprValRelease);
    for (size_t j = 0; j < with_count; j++) {
      // Keyed by slot position and not by variable id; PrefillEvaluate looks the values up by the
      // same position. By now each With slot is filled, as a missing value stopped the run above.
      HashMapInsert(answer->exist_map, IntToHashKey(static_cast<int32_t>(j)),
                    ExprValDeepCopy(slots->terms[j]));
    }
    SpecPreInstanceFree(instance);
    BinderGroupFree(&fresh);
    AssertionFree(matched);
  } else {
    Assertion *frame = AssertionCopySharingFacts(solve->residual);
    BinderGroupMerge(&frame->exist_list, &solve->binders);
    AssertionList *posts = opened.ensure;
    // The Ensure list goes to the witness, so it is detached here before SpecReturnOpenFree runs.
    // The instance, the fresh group and the matched branch are handed over in this mode too and
    // must not be freed below.
    opened.ensure = nullptr;
    FuncCallWit *wit =
        FuncCallWitNew(instance, posts, fresh, f->name, AssertionCopySharingFacts(caller), frame,
                       answer->res->witnesses->func_call);
    // The previous call witness was passed to FuncCallWitNew as its last argument, so replacing
    // the field here does not lose it.
    answer->res->witnesses->func_call = wit;
    FuncCallContextRecord(wit, matched, scopes, answer->res->witnesses->partial_solve);
  }
  SpecReturnOpenFree(&opened);
  SpecArgsFree(slots);
  SolveResultFree(solve);
  judge();
  AssertionFree(caller);
  return answer;
}

// ---- Prefill evaluation -------------------------------------------------------

FuncCallExecRes *PrefillEvaluate(Assertion *caller, const CexprCallAnnot *annot, HashMap *where,
                                 SymbolEnv *env) {
  if (annot == nullptr) {
    AssertionFree(caller);
    FuncCallExecRes *res = FuncCallExecResNew();
    BinderGroup none;
    BinderGroupInit(&none);
    res->outcomes = FuncCallExecValNew(AssertionNew(), nullptr, nullptr, none, nullptr);
    return res;
  }
  Assertion *pattern = AssertionNew();
  size_t count = static_cast<size_t>(CexprWithArgListLength(annot->with_args));
  ExprVal **values = static_cast<ExprVal **>(xmalloc(sizeof(ExprVal *) * (count + 1)));
  const char **names = static_cast<const char **>(xmalloc(sizeof(char *) * (count + 1)));
  size_t k = 0;
  for (const CexprWithArgListNode *n = annot->with_args != nullptr ? annot->with_args->head
                                                                   : nullptr;
       n != nullptr; n = n->next, k++) {
    // Lowering adds to pattern the existentials and conditions an expression needs, so after the
    // loop pattern describes the unknowns of all arguments together.
    values[k] = LowerCallAnnotationExpr(n->value, pattern, caller, env);
    names[k] = n->name;
  }
  BinderGroup with = pattern->exist_list;
  // The struct copy above moved the group out of pattern; resetting it leaves one owner, and the
  // variables become With variables instead of existentials.
  BinderGroupInit(&pattern->exist_list);
  BinderGroup group;
  // InternalSpecNew uses up the group, while the substitution loop further down still needs the
  // ids in their order.
  BinderGroupCopy(&group, &with);
  BinderGroup *with_heap = static_cast<BinderGroup *>(xmalloc(sizeof(BinderGroup)));
  *with_heap = with;
  Assertion *pattern_copy = AssertionDeepCopy(pattern);
  FuncSpec *spec = InternalSpecNew(with_heap, AssertionListPrepend(pattern, nullptr),
                                   AssertionListPrepend(pattern_copy, nullptr), nullptr);
  free(with_heap);
  for (size_t i = 0; i < BinderGroupSize(&group); i++) {
    LogicVar *var = EnvFindLogicVarById(BinderGroupAt(&group, i)->id, env);
    if (var != nullptr) var->category = LOGIC_FREE;
  }

  // Copied beforehand, since ApplyFuncSpec takes caller over when it succeeds.
  std::string branch = caller->branch_name != nullptr ? caller->branch_name : "";
  int32_t saved_trace = ExecInfoOutput;
  // Turns off the hints of this trial run. The saved value has to be put back on each way out,
  // including before the fatal errors.
  ExecInfoOutput = 0;
  ExprValList *no_args = ExprValListNew();
  SpecApplyResult *applied =
      ApplyFuncSpec(caller, env, nullptr, spec, nullptr, no_args, APPLY_MODE_PREFILL, nullptr);
  ExprValListFree(no_args);
  if (applied == nullptr) {
    ExecInfoOutput = saved_trace;
    FatalSymexecError(
        "Prefill Evaluation failed: Find error in Precondition for function call in %s branch\n",
        branch.c_str());
  }
  // The map holds one value per variable, so a result with several outcomes cannot be used.
  if (applied->res->outcomes != nullptr && applied->res->outcomes->next != nullptr) {
    ExecInfoOutput = saved_trace;
    const char *name = applied->res->outcomes->assertion->branch_name;
    FatalSymexecError("multiple branches not allowed in prefill for function call in %s branch\n",
                      name != nullptr ? name : "");
  }
  ExecInfoOutput = saved_trace;

  for (k = 0; k < count; k++) {
    ExprVal *value = ExprValDeepCopy(values[k]);
    // Position j in group is also the key in exist_map. With group ids 41 and 42 and the map {0:
    // x, 1: 5}, the annotation 41 + 42 becomes x + 5. The order of the group must therefore stay
    // that of the With variables.
    for (size_t j = 0; j < BinderGroupSize(&group); j++) {
      int32_t id = BinderGroupAt(&group, j)->id;
      ExprVal *var = ExprValNewVar(id);
      // Variables the expression does not mention are passed over before the lookup, so a missing
      // value matters only where it is needed.
      if (!ExprValContains(value, var)) {
        ExprValFree(var);
        continue;
      }
      int found = 0;
      void *inst = HashMapFind(applied->exist_map, IntToHashKey(static_cast<int32_t>(j)), &found);
      if (inst == nullptr) {
        if (JsonOutput) {
          char *text = ExprValToStrInner(var, env);
          AddErrorHint("%s\\n", text);
          free(text);
        } else {
          PrintExprValByFormat(var, env);
          printf("\n");
          fflush(stdout);
        }
        FatalSymexecError("Prefill Evaluation failed: variable (id = %d) not instantiated\n", id);
      }
      value = ExprValSubst(value, var, static_cast<const ExprVal *>(inst));
      ExprValFree(var);
    }
    // The prefix keeps value and type entries of the same name apart and is what ApplyFuncSpec
    // skips when it reads the key. The map takes the key and the substituted copy.
    char *key = xformat("v:%s", names[k] != nullptr ? names[k] : "");
    HashMapInsert(where, key, InstValueOfExprVal(value));
  }
  for (const CexprTypeArgListNode *n = annot->type_args != nullptr ? annot->type_args->head
                                                                   : nullptr;
       n != nullptr; n = n->next) {
    // Type arguments need no solving and are copied as written, since the annotation keeps its
    // own.
    char *key = xformat("t:%s", n->name != nullptr ? n->name : "");
    HashMapInsert(where, key, InstValueOfPolyType(PolyTypeDeepCopy(n->type)));
  }

  // The application's own witnesses go back with its outcomes and the caller
  // discards them: the map only chooses the With arguments, and the call's
  // own application must still entail the callee precondition with them.
  BinderGroupFree(&group);
  for (k = 0; k < count; k++) ExprValFree(values[k]);
  free(values);
  free(names);
  HashMapFree(applied->exist_map);
  FuncCallExecRes *res = applied->res;
  free(applied);
  FuncSpecFree(spec);
  return res;
}

namespace {

// The tag decides which member is read: the type for INST_VALUE_TYPE, the expression for anything
// else.
void PrintInstValue(const InstValue *v, SymbolEnv *env) {
  if (v == nullptr) {
    printf("(none)");
  } else if (v->tag == INST_VALUE_TYPE) {
    PrintPolyTypeByFormat(v->type, env);
  } else {
    PrintExprValByFormat(v->expr, env);
  }
}

}  // namespace

// Meant for the where map: its keys are strings, printed with their "v:" or "t:" prefix, and its
// values are InstValue objects. Passing a map keyed by index would misread both.
void PrefillPrintByName(const HashMap *map, SymbolEnv *env) {
  printf("Prefill:\n");
  if (map == nullptr) return;
  for (HashMapEntry *e = map->newest; e != nullptr; e = e->older) {
    printf("%s: ", static_cast<const char *>(e->key));
    PrintInstValue(static_cast<const InstValue *>(e->value), env);
    printf("\n");
  }
}

// Meant for the exist map of a prefill application, with slot numbers as keys and plain
// expressions as values. Entries come out newest first, so the highest slot is normally printed
// first.
void PrefillPrintByIndex(const HashMap *map, SymbolEnv *env) {
  printf("Prefill:\n");
  if (map == nullptr) return;
  for (HashMapEntry *e = map->newest; e != nullptr; e = e->older) {
    printf("%d: ", static_cast<int>(HashKeyToInt(e->key)));
    PrintExprValByFormat(static_cast<const ExprVal *>(e->value), env);
    printf("\n");
  }
}

// Returns 1 for a bare reference to a free variable that the environment knows and does not class
// as extern. An applied symbol such as f(x) has arguments and gives 0, as do null and an id the
// environment cannot find.
int32_t ExprValIsNonExternVar(const ExprVal *value, SymbolEnv *env) {
  if (value == nullptr || value->tag != EXPR_VAL_APP || value->app.ref.kind != LOGIC_REF_FREE ||
      !ExprValListIsEmpty(value->app.args)) {
    return 0;
  }
  LogicVar *var = EnvFindLogicVarById(static_cast<int32_t>(value->app.ref.value), env);
  return var != nullptr && var->category != LOGIC_EXTERN ? 1 : 0;
}

// Stores the two pointers as they are, without copying; the pair does not manage what they point
// to, and the caller has to free the pair.
PointerPair *PointerPairNew(void *first, void *second) {
  PointerPair *pair = static_cast<PointerPair *>(xmalloc(sizeof(PointerPair)));
  pair->first = first;
  pair->second = second;
  return pair;
}
