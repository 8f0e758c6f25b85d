/*
 * Writes the checked verification conditions of C functions as Coq: definitions go to the goal
 * file, and lemma stubs to an automatic or a manual proof file depending on whether the condition
 * was proved. CoqPrintProgramWitnesses names the current function, CoqPrintFunctionWitnesses runs
 * the check and prints inline asm evidence, and CoqPrintCheckedWitnesses hands each witness list
 * to its printer. A proved condition becomes one definition with an admitted lemma; an unproved
 * one is copied, possibly simplified, and given a manual goal with smaller split goals. The
 * current function name and the counters per kind are process-wide state from which condition
 * names are built, so the name must be set before printing, and the check must run before the
 * conditions are printed.
 */
#include "SymExec/CoqPrint/CoqWitnessPrinter.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "SymExec/AsmVcBackend.h"
#include "SymExec/CoqPrint/CoqAssertionPrinter.h"
#include "SymExec/CoqPrint/CoqProofFiles.h"
#include "SymExec/CoqPrint/CoqProofNames.h"
#include "SymExec/CoqPrint/CoqTermPrinter.h"
#include "SymExec/ProofOutput.h"
#include "SymExec/SymExec/AsmVcPrint.h"
#include "SymExec/SymExec/InlineAsm.h"
#include "SymExec/SymExec/InlineAsmEvidence.h"
#include "SymExec/SymExec/VcCheck.h"
#include "SymExec/SymExec/Witness.h"
#include "SymExec/SymExec/WitnessDef/PrintName.h"
#include "SymExec/SymExec/WitnessDef/VCPrintAux.h"
#include "assertions/assertion.h"
#include "assertions/const_fold.h"
#include "assertions/prop.h"
#include "common/diag.h"
#include "common/list.h"
#include "common/memory.h"
#include "semantics/env.h"
#include "smt/entail.h"
#include "strategy/strategy_solver.h"
#include "strategy/unify.h"

namespace {

// The values index the counters array, so they must stay dense from 0, with COQ_WIT_KIND_COUNT
// last as its size.
enum CoqWitnessKind : int32_t {
  COQ_WIT_ENTAIL = 0,
  COQ_WIT_SAFETY = 1,
  COQ_WIT_RETURN = 2,
  COQ_WIT_WHICH_IMPLIES = 3,
  COQ_WIT_PARTIAL_SOLVE = 4,
  COQ_WIT_KIND_COUNT = 5,
};

// Last number handed out per kind. The counters restart for each function, which keeps names
// unique because the function name is their prefix.
int32_t counters[COQ_WIT_KIND_COUNT] = {};
// Borrowed pointer: the string must outlive the printing of the function it names.
const char *current_function = nullptr;

// How the conditions of one kind are written (the table of the kinds;
// no_spatial is read on the unproved path only).
struct KindStyle {
  CoqWitnessKind kind;
  const char *word;  // "%s_<word>_wit_..."
  // Passed on for the original form of a condition; CoqPrintManualGoal prints the simplified form
  // with 0 instead.
  int32_t eliminate;
  int32_t target_exact;
  // Nonzero suppresses the "_split_goal_spatial" goal of CoqPrintManualGoal.
  int32_t no_spatial;
  bool simplify;  // unproved items with one target branch are simplified
};

// Partial solves have no constant here because their flags depend on the binders of each witness;
// PrintPartialSolve builds the style on the spot.
const KindStyle kSafety = {COQ_WIT_SAFETY, "safety", 1, 0, 1, false};
const KindStyle kEntail = {COQ_WIT_ENTAIL, "entail", 0, 1, 0, true};
const KindStyle kReturn = {COQ_WIT_RETURN, "return", 0, 1, 0, true};
const KindStyle kWhichImplies = {COQ_WIT_WHICH_IMPLIES, "which_implies", 1, 1, 0, true};

const char *FunctionName() { return current_function != nullptr ? current_function : ""; }

bool HasText(const char *text) { return text != nullptr && text[0] != '\0'; }

// "<function>_<word>_wit_<number>[_<sub>][_<branch>]"; sub 0 means none.
std::string ConditionName(const char *word, int32_t number, int32_t sub, const char *branch) {
  // For function f, word "entail", number 2, sub 1 and branch "b" this gives "f_entail_wit_2_1_b";
  // with sub 0 and no branch it gives "f_entail_wit_2".
  std::string name = std::string(FunctionName()) + "_" + word + "_wit_" + std::to_string(number);
  if (sub > 0) name += "_" + std::to_string(sub);
  if (HasText(branch)) name += std::string("_") + branch;
  return name;
}

const char *BranchOf(const Assertion *assertion) {
  return assertion != nullptr ? assertion->branch_name : nullptr;
}

// Pre-increment makes the first condition of a kind number 1. Each call uses up a number, so call
// it exactly once per witness.
int32_t NextNumber(CoqWitnessKind kind) { return ++counters[kind]; }

bool HasSepAtoms(const Assertion *assertion) {
  return assertion != nullptr && assertion->sep_list != nullptr;
}

// Existentials are kept in two places, the binder groups and the closed binders, and both must be
// empty for the answer to be false.
bool HasExistentials(const Assertion *assertion) {
  return assertion != nullptr && (BinderGroupSize(&assertion->exist_list) != 0 ||
                                  ClosedBinderListSize(&assertion->closed_exists) != 0);
}

int32_t BranchCount(const AssertionList *list) { return CoqListLength(list); }

// Frees the list when the scope ends, on early returns too. It has no copy protection, so copying
// a holder would free the same list twice.
struct AssertionListHolder {
  AssertionList *list = nullptr;
  ~AssertionListHolder() { AssertionListFree(list); }
};

struct AssertionHolder {
  Assertion *assertion = nullptr;
  ~AssertionHolder() { AssertionFree(assertion); }
};

void PrintDefinition(const std::string &name, const Assertion *source,
                     const AssertionList *targets, int32_t eliminate, int32_t exact,
                     const PrintNameMap *map, SymbolEnv *env, FILE *goal) {
  CoqPrintEntailmentDefinition(name.c_str(), source, targets, eliminate, exact, map, env, goal);
}

// Abort leaves the split lemma undefined in Coq, so the stub compiles without adding an
// assumption, unlike the admitted lemma of the whole condition.
void PrintAbortedLemma(const std::string &name, FILE *manual) {
  if (manual == nullptr) return;
  fprintf(manual, "Lemma proof_of_%s : %s.\n", name.c_str(), name.c_str());
  fputs("Proof. Abort.\n\n", manual);
}

// An unproved condition: copies of both sides, simplified when the targets
// have one branch (never for safety), then the manual goal. The copies'
// names join the item's map so the simplified form prints with them.
void PrintUnproved(const std::string &name, const Assertion *source, const AssertionList *targets,
                   PrintNameMap *map, const StringList *scopes, const KindStyle &style,
                   SymbolEnv *env, FILE *goal, FILE *manual) {
  // The solvers rewrite assertions in place, so they work on copies: the untouched originals are
  // still needed for the first half of the manual goal.
  AssertionHolder copy_source;
  copy_source.assertion = AssertionDeepCopy(source);
  AssertionListHolder copy_targets;
  copy_targets.list = AssertionListDeepCopy(targets);
  // With several branches the copies stay unsimplified, and CoqPrintManualGoal then prints the
  // plain definition alone.
  if (style.simplify && BranchCount(copy_targets.list) == 1) {
    CoqSimplifyForManualGoal(copy_source.assertion, copy_targets.list->assertion, scopes, env);
    CollectEntailmentPrintNames(copy_source.assertion, copy_targets.list, map, env);
  }
  CoqPrintManualGoal(source, targets, copy_source.assertion, copy_targets.list, style.eliminate,
                     style.target_exact, name.c_str(), map, env, goal, manual, style.no_spatial);
}

void PrintItem(const std::string &name, WitnessPrintItem *item, bool proved,
               const StringList *scopes, const KindStyle &style, SymbolEnv *env, FILE *goal,
               FILE *proof_auto, FILE *proof_manual) {
  if (proved) {
    // A proved condition has its lemma in the automatic file and needs no simplified form or split
    // goals.
    CoqEmitAdmittedLemma(name.c_str(), proof_auto);
    PrintDefinition(name, item->source, item->targets, style.eliminate, style.target_exact,
                    item->names, env, goal);
    return;
  }
  PrintUnproved(name, item->source, item->targets, item->names, scopes, style, env, goal,
                proof_manual);
}

// The items of one witness: a sub-number only when there are several.
void PrintItems(WitnessPrintItemList *items, int32_t all_proved, const StringList *scopes,
                const KindStyle &style, SymbolEnv *env, FILE *goal, FILE *proof_auto,
                FILE *proof_manual) {
  // The number is taken before the items are looked at, so a witness with an empty item list still
  // uses one and later names keep their position in the witness list.
  int32_t number = NextNumber(style.kind);
  int32_t count = WitnessPrintItemListCount(items);
  int32_t sub = 0;
  for (WitnessPrintItem *item = items != nullptr ? items->head : nullptr; item != nullptr;
       item = item->next) {
    // Three items of witness 4 get the endings "_4_1", "_4_2" and "_4_3"; a lone item leaves sub
    // at 0 and is just "_4".
    if (count > 1) sub++;
    if (item->source == nullptr) {
      FatalSymexecError("%s: a %s condition has no printable source", FunctionName(), style.word);
    }
    std::string name = ConditionName(style.word, number, sub, BranchOf(item->source));
    bool proved = WitnessItemProved(item, all_proved);
    PrintItem(name, item, proved, scopes, style, env, goal, proof_auto, proof_manual);
  }
}

// Reverses a singly linked list without changing it: c -> b -> a comes out as a, b, c. The vector
// borrows the nodes, which must outlive it.
template <typename W>
std::vector<W *> LastToFirst(W *list) {
  std::vector<W *> order;
  for (W *w = list; w != nullptr; w = w->next) order.push_back(w);
  return std::vector<W *>(order.rbegin(), order.rend());
}

// A safety witness holds a single condition in its cache, so there is no sub-number, and it counts
// as proved only when the cached result is 1.
void PrintSafety(SafetyCheckerWit *list, SymbolEnv *env, FILE *goal, FILE *proof_auto,
                 FILE *proof_manual) {
  for (SafetyCheckerWit *wit : LastToFirst(list)) {
    int32_t number = NextNumber(COQ_WIT_SAFETY);
    SafetyPrintCache *cache = &wit->cache;
    if (cache->source == nullptr) {
      FatalSymexecError("%s: a safety condition has no printable source", FunctionName());
    }
    std::string name = ConditionName(kSafety.word, number, 0, BranchOf(wit->assertion));
    if (cache->result == 1) {
      CoqEmitAdmittedLemma(name.c_str(), proof_auto);
      PrintDefinition(name, cache->source, cache->targets, kSafety.eliminate,
                      kSafety.target_exact, cache->names, env, goal);
    } else {
      // No scopes are passed because the safety style turns simplification off, which is the one
      // step that reads them.
      PrintUnproved(name, cache->source, cache->targets, cache->names, nullptr, kSafety, env,
                    goal, proof_manual);
    }
  }
}

// Without a pure source the witness is one admitted condition. Otherwise three definitions are
// written: "_pure" for the pure part, "_aux" for the printed entailment, and the plain name as an
// implication built from those two. Just the pure part can end up in the manual file.
void PrintPartialSolve(PartialSolveWit *wit, SymbolEnv *env, FILE *goal, FILE *proof_auto,
                       FILE *proof_manual) {
  int32_t number = NextNumber(COQ_WIT_PARTIAL_SOLVE);
  const char *branch = BranchOf(wit->print_source);
  std::string base = ConditionName("partial_solve", number, 0, nullptr);
  std::string tail = HasText(branch) ? std::string("_") + branch : std::string();
  std::string name = base + tail;
  std::string pure = base + tail + "_pure";
  std::string aux = base + tail + "_aux";
  if (wit->print_source == nullptr) {
    FatalSymexecError("%s: a partial_solve condition has no printable source", FunctionName());
  }
  if (wit->pure_source == nullptr) {
    CoqEmitAdmittedLemma(name.c_str(), proof_auto);
    PrintDefinition(name, wit->print_source, wit->print_targets, 1, 1, wit->names, env, goal);
    return;
  }
  // Binders in the witness make the pure part print as exact; without them it is printed with
  // exact 0.
  int32_t has_binders = BinderGroupSize(&wit->binders) != 0 ? 1 : 0;
  if (wit->result == 1) {
    CoqEmitAdmittedLemma(pure.c_str(), proof_auto);
    PrintDefinition(pure, wit->pure_source, wit->pure_targets, 1, has_binders, wit->names, env,
                    goal);
  } else {
    // The same flag sets two fields in opposite ways: with binders target_exact is 1 and the
    // spatial split goal is allowed, without them target_exact is 0 and the spatial goal is
    // suppressed.
    const KindStyle style = {COQ_WIT_PARTIAL_SOLVE, "partial_solve", 1, has_binders,
                             has_binders ? 0 : 1, true};
    PrintUnproved(pure, wit->pure_source, wit->pure_targets, wit->names, wit->scopes, style, env,
                  goal, proof_manual);
  }
  PrintDefinition(aux, wit->print_source, wit->print_targets, 1, 1, wit->names, env, goal);
  // Must follow the definitions of the pure and aux names, since Coq accepts a reference only to
  // something already defined.
  CoqPrintImplicationDefinition(name.c_str(), pure.c_str(), aux.c_str(), goal);
  CoqEmitAdmittedLemma(name.c_str(), proof_auto);
}

bool SetIsEmpty(const WitnessSet *set) {
  return set == nullptr ||
         (set->safety == nullptr && set->entail == nullptr && set->return_check == nullptr &&
          set->which_implies == nullptr && set->partial_solve == nullptr &&
          set->func_call == nullptr && set->asm_evidence == nullptr);
}

// "core" and "local" close every scope list of a manual simplification.
StringList *SimplifyScopes(const StringList *scopes) {
  // The caller owns the returned list and frees it with StringListFree; the strings are
  // duplicated, so the witness keeps its own.
  StringList *list = StringListNew();
  auto contains = [&](const char *name) {
    for (StringListNode *n = list->head; n != nullptr; n = n->next) {
      if (n->str != nullptr && strcmp(n->str, name) == 0) return true;
    }
    return false;
  };
  for (StringListNode *n = scopes != nullptr ? scopes->head : nullptr; n != nullptr;
       n = n->next) {
    // Null entries and repeats are dropped: "a", "a", "core" yields one "a" and one "core", and
    // the loop below then adds just "local".
    if (n->str != nullptr && !contains(n->str)) list = StringListAppend(xstrdup(n->str), list);
  }
  for (const char *fixed : {"core", "local"}) {
    if (!contains(fixed)) list = StringListAppend(xstrdup(fixed), list);
  }
  return list;
}

// Exchanges the contents rather than the pointers, so a caller's Assertion pointer stays valid and
// now sees the other value.
void SwapAssertions(Assertion *a, Assertion *b) { std::swap(*a, *b); }

void CoqPrintExprValCallback(const ExprVal *expr, SymbolEnv *env, const PrintNameMap *map,
                             FILE *out) {
  CoqPrintExprValWithNames(expr, env, map, out);
}

void CoqPrintBindersCallback(const EntailmentContext *ctx, const PrintNameMap *map,
                             SymbolEnv *env, FILE *out) {
  CoqPrintEntailmentBinders(ctx, map, env, out);
}

}  // namespace

// Lets AsmVcPrint write expressions, assertions and binders in Coq syntax without depending on
// these printers directly.
const AsmVcBackend CoqPrinterCallbacks = {0, CoqPrintExprValCallback, CoqPrintAssertionCallback,
                                          CoqPrintBindersCallback};

void CoqPrintAssertionCallback(const Assertion *assertion, int exact, const char *open,
                               const char *close, SymbolEnv *env, const PrintNameMap *map,
                               FILE *out) {
  CoqPrintAssertionPlain(assertion, exact, open, close, env, map, out, 1);
}

// Returns what AsmVcPrint reports, or 0 when there is no goal file. Nonzero means the block was
// written, so its name is recorded and an aborted lemma is added to the manual file. Zero leaves a
// Coq comment in the goal file and raises a warning, and printing goes on.
int32_t CoqPrintAsmEvidence(AsmInvocationEvidence *evidence, SymbolEnv *env, FILE *goal,
                            FILE *proof_manual) {
  if (goal == nullptr) return 0;
  func_info *func = EnvFindFuncInfoById(static_cast<int32_t>(evidence->function_id), env);
  // Falls back to the current function when the id has no named entry in the environment.
  const char *function = func != nullptr && func->name != nullptr ? func->name : FunctionName();
  // Unit 2 and call 3 of function f give "f_asm_u2_call3", and the definition is named
  // "f_asm_u2_call3_block".
  char *name = xformat("%s_asm_u%u_call%u", function, evidence->unit_id, evidence->invocation_id);
  char *block = xformat("%s_block", name);
  int32_t written = AsmVcPrint(evidence, env, goal, block, &CoqPrinterCallbacks);
  if (written) {
    CoqRecordProofName(block);
    if (proof_manual != nullptr) {
      fprintf(proof_manual, "Lemma proof_of_%s : %s.\nProof. Abort.\n\n", block, block);
    }
  } else {
    fprintf(goal, "(* %s: program VCs pending (capture temporaries). *)\n", name);
    SymexecWarning("%s: inline asm program VCs pending (capture temporaries)", name);
  }
  free(block);
  free(name);
  return written;
}

// Keeps the pointer without copying the string; null is allowed and makes the prefix of condition
// names empty.
void CoqSetCurrentFunctionName(const char *name) { current_function = name; }
const char *CoqCurrentFunctionName() { return current_function; }

void CoqPrintProgramWitnesses(const VerifiedProgram *entries, SymbolEnv *env, FILE *goal,
                              FILE *proof_auto, FILE *proof_manual) {
  // The program list is walked from its last entry to its first, so the last entry's conditions
  // come first in the files.
  std::vector<const VerifiedProgram *> order;
  for (const VerifiedProgram *e = entries; e != nullptr; e = e->next) order.push_back(e);
  for (auto it = order.rbegin(); it != order.rend(); ++it) {
    CoqSetCurrentFunctionName((*it)->function);
    CoqPrintFunctionWitnesses((*it)->witnesses, env, goal, proof_auto, proof_manual);
  }
}

void CoqPrintFunctionWitnesses(WitnessSet *set, SymbolEnv *env, FILE *goal, FILE *proof_auto,
                               FILE *proof_manual) {
  if (goal != nullptr) fprintf(goal, "(*----- Function %s -----*)\n\n", FunctionName());
  // An empty set has nothing to check.
  if (SetIsEmpty(set)) return;
  // Has to come before the printing below, which chooses between the automatic and the manual file
  // from these results.
  WitnessSetCheckNamed(FunctionName(), set, env);  // sets every print item's result
  if (goal != nullptr) {
    for (AsmInvocationEvidence *e = set->asm_evidence; e != nullptr; e = e->next) {
      CoqPrintAsmEvidence(e, env, goal, proof_manual);
    }
  }
  CoqPrintCheckedWitnesses(set, env, goal, proof_auto, proof_manual);
}

// Expects a set whose results are already filled in. The kinds are written in a fixed order, and
// the numbers in the names follow the walking order, so changing either order moves or renames
// conditions that existing manual proofs refer to.
void CoqPrintCheckedWitnesses(WitnessSet *set, SymbolEnv *env, FILE *goal, FILE *proof_auto,
                              FILE *proof_manual) {
  for (int32_t &c : counters) c = 0;
  if (set == nullptr) return;
  PrintSafety(set->safety, env, goal, proof_auto, proof_manual);
  for (EntailWit *wit : LastToFirst(set->entail)) {
    PrintItems(wit->cache, wit->all_proved, wit->scopes, kEntail, env, goal, proof_auto,
               proof_manual);
  }
  // Return checks are walked in list order, unlike the other kinds, which go from last to first.
  for (ReturnCheckWit *wit = set->return_check; wit != nullptr; wit = wit->next) {
    // Return checks pass 0 for all_proved, so no witness-wide verdict is handed to
    // WitnessItemProved, only the item itself.
    PrintItems(wit->cache, 0, wit->scopes, kReturn, env, goal, proof_auto, proof_manual);
  }
  for (PartialSolveWit *wit : LastToFirst(set->partial_solve)) {
    PrintPartialSolve(wit, env, goal, proof_auto, proof_manual);
  }
  for (WhichImpliesWit *wit : LastToFirst(set->which_implies)) {
    PrintItems(wit->cache != nullptr ? wit->cache->list : nullptr, 0, wit->scopes, kWhichImplies,
               env, goal, proof_auto, proof_manual);
  }
}

// Defines the condition as a disjunction of the original entailment and the simplified one, so a
// manual proof may establish either side. The split goals written after it are smaller pieces of
// the simplified side.
void CoqPrintManualGoal(const Assertion *source, const AssertionList *targets,
                        const Assertion *simplified_source,
                        const AssertionList *simplified_targets, int32_t eliminate,
                        int32_t target_exact, const char *name, const PrintNameMap *outer,
                        SymbolEnv *env, FILE *goal, FILE *proof_manual, int32_t no_spatial) {
  // A target with several branches is itself a disjunction, which cannot be split into goals
  // proved separately, so the condition is written whole with one admitted lemma.
  if (simplified_targets == nullptr || BranchCount(simplified_targets) > 1) {
    CoqPrintEntailmentDefinition(name, source, targets, eliminate, target_exact, outer, env, goal);
    CoqEmitAdmittedLemma(name, proof_manual);
    return;
  }
  if (goal != nullptr) fprintf(goal, "Definition %s :=\n(\n", name);
  CoqPrintEntailment(source, targets, eliminate, target_exact, outer, env, goal);
  if (goal != nullptr) fputs(") \\/\n(\n", goal);
  CoqPrintEntailment(simplified_source, simplified_targets, 0, target_exact, outer, env, goal);
  if (goal != nullptr) fputs(").\n\n", goal);
  const Assertion *target = simplified_targets->assertion;
  // Propositions under an existential share its witness: "exists x, P x and Q x" does not follow
  // from proving each part with its own x. They are split only when no existential is left.
  if (target != nullptr && !HasExistentials(target)) {
    int32_t c = 0;
    for (const PropList *q = target->prop_list; q != nullptr; q = q->next) {
      // Two target propositions of f_entail_wit_1 give "f_entail_wit_1_split_goal_1" and
      // "f_entail_wit_1_split_goal_2".
      std::string split = std::string(name) + "_split_goal_" + std::to_string(++c);
      // A source with separation atoms needs a full entailment, whose target is a new assertion
      // holding one copied proposition, printed with exact 0 as it has no atoms of its own. A
      // source without atoms gets the pure form.
      if (HasSepAtoms(simplified_source)) {
        Assertion *only = AssertionNew();
        AssertionAddProp(only, PropDeepCopy(q->prop));
        AssertionListHolder one;
        one.list = AssertionListPrepend(only, nullptr);
        CoqPrintEntailmentDefinition(split.c_str(), simplified_source, one.list, 0, 0, outer, env,
                                     goal);
      } else {
        if (goal != nullptr) fprintf(goal, "Definition %s :=\n", split.c_str());
        CoqPrintPureSplitGoal(simplified_source, q->prop, outer, env, goal);
        if (goal != nullptr) fputs(".\n\n", goal);
      }
      PrintAbortedLemma(split, proof_manual);
    }
  }
  // One side having atoms is enough: a source with atoms and a target without them still leaves a
  // spatial obligation.
  if (!no_spatial && (HasSepAtoms(simplified_source) || HasSepAtoms(target))) {
    std::string split = std::string(name) + "_split_goal_spatial";
    // The atoms keep the declarations of the variables they use: an
    // existential of the target left undeclared could not be printed.
    Assertion *atoms = AssertionNew();
    if (target != nullptr) {
      atoms->sep_list = SepListDeepCopy(target->sep_list);
      BinderGroupCopy(&atoms->context_binders, &target->context_binders);
      BinderGroupCopy(&atoms->exist_list, &target->exist_list);
      ClosedBinderListCopy(&atoms->closed_exists, &target->closed_exists);
    }
    AssertionListHolder one;
    one.list = AssertionListPrepend(atoms, nullptr);
    CoqPrintEntailmentDefinition(split.c_str(), simplified_source, one.list, 0, target_exact,
                                 outer, env, goal);
    PrintAbortedLemma(split, proof_manual);
  }
  CoqEmitAdmittedLemma(name, proof_manual);
}

// Rewrites both assertions in place, in an order that matters: scoped solving, unification, the
// two cancel passes, pruning, and last the pure propositions. Both pointers must be non-null and
// owned by the caller, as the contents may be swapped or freed.
void CoqSimplifyForManualGoal(Assertion *source, Assertion *target, const StringList *scopes,
                              SymbolEnv *env) {
  // A division by zero met here was judged by the goal's check, which left
  // it unproved: the simplified goal keeps such a term as it is.
  FoldStopCapture capture;
  StringList *names = SimplifyScopes(scopes);
  SolveResult *scoped = solveEntailmentInScopes(source, target, env, names);
  StringListFree(names);
  if (HasSepAtoms(target) || HasExistentials(target)) {
    // Unification runs on copies so that a null result leaves source and target as they were. On
    // success the contents are swapped in, and the holders free the old ones.
    AssertionHolder s, t;
    s.assertion = AssertionDeepCopy(source);
    t.assertion = AssertionDeepCopy(target);
    SolveResult *unified = unifySolveEntailment(s.assertion, t.assertion, env);
    if (unified != nullptr) {
      SwapAssertions(source, s.assertion);
      SwapAssertions(target, t.assertion);
      SolveResultFree(unified);
    }
  }
  SolveResultFree(solveEntailmentPcancel(source, target, env));
  SolveResultFree(solveEntailmentTagcancel(source, target, env));
  // Runs before the test below: once unused binders are gone the target may count as free of
  // existentials, which enables both the pure step here and the split goals of CoqPrintManualGoal.
  AssertionPruneUnusedExists(target, env);
  if (!HasExistentials(target)) {
    PropEntailResult *result = PropEntail(source->prop_list, target->prop_list, env);
    // Unless the status is -1, the target keeps just the residual: if P and Q were required and
    // the residual is Q, one split goal remains. The residual is copied because the result is
    // freed right after.
    if (result->status != -1) {
      PropListFree(target->prop_list);
      target->prop_list = PropListDeepCopy(result->residual);
    }
    PropEntailResultFree(result);
  }
  SolveResultFree(scoped);
}

// Also drops the borrowed function name, so call it before the strings behind that name are freed
// if more printing may follow.
void CoqWitnessPrinterReset() {
  for (int32_t &c : counters) c = 0;
  current_function = nullptr;
}
