/*
 * Writes a verified program out as Lean text: a goal file that defines the proof conditions as
 * Props, two files of theorem stubs, and a check file that ties the proofs together.
 * LeanPrintProgram drives it. While the goal file is written, the name lists in LeanPrinter record
 * which conditions exist and whether their proof belongs in the auto or the manual file. The
 * structure at the end of the goal file and the other three files are then generated from those
 * lists, so they must come last. Witnesses reach the text through LeanPrintVCSimple when already
 * discharged and mostly through LeanPrintVCSplit when not.
 */
#include "leanprint/LeanProgram.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "SymExec/AsmVcBackend.h"
#include "SymExec/Paras.h"
#include "SymExec/SymExec/AsmVcPrint.h"
#include "SymExec/SymExec/InlineAsm.h"
#include "SymExec/SymExec/InlineAsmEvidence.h"
#include "SymExec/SymExec/VcCheck.h"
#include "SymExec/SymExec/Witness.h"
#include "SymExec/SymExec/WitnessDef/EntailmentContext.h"
#include "SymExec/SymExec/WitnessDef/PrintName.h"
#include "SymExec/SymExec/WitnessDef/VCPrintAux.h"
#include "assertions/assertion.h"
#include "assertions/const_fold.h"
#include "assertions/func_spec.h"
#include "assertions/poly_type.h"
#include "assertions/prop.h"
#include "common/diag.h"
#include "common/hashmap.h"
#include "common/list.h"
#include "common/memory.h"
#include "common/path.h"
#include "common/settings.h"
#include "leanprint/LeanAssertions.h"
#include "leanprint/LeanFiles.h"
#include "leanprint/LeanNames.h"
#include "leanprint/LeanRecords.h"
#include "leanprint/LeanTerms.h"
#include "semantics/env.h"
#include "smt/entail.h"
#include "strategy/strategy_solver.h"
#include "strategy/unify.h"

namespace {

// Consumes a heap string: the text is copied and the original freed, so the caller must not use
// the pointer again. Null gives an empty string.
std::string Take(char *text) {
  std::string s = text != nullptr ? text : "";
  free(text);
  return s;
}

// Clearing the field detaches the list from the result, so the caller can free the result with
// PropEntailResultFree and still keep the list.
PropList *TakeResidual(PropEntailResult *result) {
  PropList *residual = result->residual;
  result->residual = nullptr;
  return residual;
}

// Null when there is no assertion or it has no branch name; WithBranch then leaves the base name
// unchanged.
const char *BranchOf(const Assertion *a) { return a != nullptr ? a->branch_name : nullptr; }

// "base", or "base_branch" with a branch name.
std::string WithBranch(const std::string &base, const char *branch) {
  return branch != nullptr ? base + "_" + branch : base;
}

// The cast is there because BinderGroupSize takes a non-const pointer; the group is just measured.
bool HasEx(const Assertion *a) {
  return BinderGroupSize(const_cast<BinderGroup *>(&a->exist_list)) > 0;
}

// The nodes of a headerless witness list, first to last.
template <typename W>
std::vector<W *> Nodes(W *list) {
  // The links run one way, so callers that need the last node first collect the nodes here and
  // walk the vector backwards. A null list gives an empty vector.
  std::vector<W *> nodes;
  for (W *w = list; w != nullptr; w = w->next) nodes.push_back(w);
  return nodes;
}

// The pair's preamble, source (its Props as hypotheses), "|--" and targets.
void PrintEntailmentLayout(const Assertion *source, const AssertionList *targets, int32_t eliminate,
                           int32_t exact, PrintNameMap *map, SymbolEnv *env, FILE *file) {
  EntailmentContext ctx;
  EntailmentContextInit(&ctx, source, targets, eliminate, map, env);
  // The preamble has to be printed before the Props are detached below, while the context still
  // holds the source as it was set up.
  LeanPrintContextPreamble(&ctx, ctx.map, env, file);
  EntailmentContextDetachProps(&ctx);
  LeanPrintAssertion(ctx.source, 1, "", "\n", env, ctx.map, file, 1);
  LeanPut(file, "|--\n");
  LeanPrintTargetList(ctx.targets, exact, "", "\n", env, ctx.map, file);
  EntailmentContextFree(&ctx);
}

// The list takes over the assertion: callers free just the list and must not free the assertion as
// well.
AssertionList *OneTarget(Assertion *a) { return AssertionListPrepend(a, nullptr); }

// A new target holding only a part of target: it keeps target's declared
// variables, so that what the part mentions stays bound (an existential of
// the Seps is written as such; unused ones are not written).
Assertion *PartOf(const Assertion *target) {
  // Props and Seps start out empty; the caller adds the part it wants to state.
  Assertion *part = AssertionNew();
  BinderGroupCopy(&part->context_binders, &target->context_binders);
  BinderGroupCopy(&part->given_vars, &target->given_vars);
  BinderGroupCopy(&part->exist_list, &target->exist_list);
  return part;
}

// A copy of the pair, simplified when it has exactly one target; the item's
// map names what simplification introduced.
struct Simplified {
  // Owns both copies and frees them on scope exit, so a printing function may borrow the pointers
  // but must not keep them.
  Assertion *source = nullptr;
  AssertionList *targets = nullptr;
  ~Simplified() {
    AssertionFree(source);
    AssertionListFree(targets);
  }
};

void Simplify(Simplified *out, const Assertion *source, const AssertionList *targets,
              const StringList *scopes, PrintNameMap *map, SymbolEnv *env) {
  // Works on deep copies because the original pair is still printed next to the simplified one.
  out->source = AssertionDeepCopy(source);
  out->targets = AssertionListDeepCopy(targets);
  // With no target or several, the copies stay unsimplified, and LeanPrintVCSplit then prints just
  // the original pair.
  if (out->targets != nullptr && out->targets->next == nullptr) {
    LeanSimplifyEntailment(out->source, out->targets, scopes, env);
    // Names are collected after simplification, since variables it introduced would otherwise have
    // no entry in the map when the goal is printed.
    CollectEntailmentPrintNames(out->source, out->targets, map, env);
  }
}

// The discharged form or the simplified split form of one print item.
void PrintItem(LeanPrinter *printer, const std::string &name, const Assertion *source,
               const AssertionList *targets, bool discharged, int32_t eliminate,
               const StringList *scopes, PrintNameMap *map) {
  // The choice also decides where the proof goes: the simple form is registered for the auto file,
  // the split form for the manual file.
  if (discharged) {
    LeanPrintVCSimple(printer, name.c_str(), source, targets, eliminate, 1, map);
    return;
  }
  Simplified simple;
  Simplify(&simple, source, targets, scopes, map, printer->env);
  LeanPrintVCSplit(printer, source, targets, simple.source, simple.targets, eliminate, 1,
                   name.c_str(), map, 0);
}

void PrintItemList(LeanPrinter *printer, const char *function, const char *kind, int32_t index,
                   WitnessPrintItemList *items, bool all_proved, int32_t eliminate,
                   const StringList *scopes) {
  // The total and the running counter both go to LeanWitnessName, and the counter is shared by all
  // items of one witness. Names must therefore be requested once per item, in list order.
  int32_t count = WitnessPrintItemListCount(items);
  int32_t counter = 0;
  for (WitnessPrintItem *item = items != nullptr ? items->head : nullptr; item != nullptr;
       item = item->next) {
    std::string name = Take(
        LeanWitnessName(function, kind, index, count, &counter, BranchOf(item->source)));
    PrintItem(printer, name, item->source, item->targets, WitnessItemProved(item, all_proved),
              eliminate, scopes, item->names);
  }
}

void PrintDefaultTypes(PolyTypeList *types, int32_t ex, PrintNameMap *map, SymbolEnv *env,
                       FILE *file) {
  for (const PolyTypeListNode *n = types != nullptr ? types->head : nullptr; n != nullptr;
       n = n->next) {
    // A name is prepared for each type first, so that the binder printer called afterwards finds
    // them all in the map.
    PrintNameMapPrepareDefaultValueName(map, n->type);
  }
  LeanPrintDefaultValueBinders(types, ex, env, map, file);
}

// Compares with PolyTypeEqual rather than by pointer, since the lists being compared are built
// separately.
bool ContainsType(const PolyTypeList *list, const PolyType *type) {
  for (const PolyTypeListNode *n = list != nullptr ? list->head : nullptr; n != nullptr;
       n = n->next) {
    if (PolyTypeEqual(n->type, type)) return true;
  }
  return false;
}

void PrintBinders(const BinderGroup *group, const char *before, const char *after,
                  PrintNameMap *map, SymbolEnv *env, FILE *file) {
  for (size_t i = 0; i < BinderGroupSize(const_cast<BinderGroup *>(group)); ++i) {
    LeanPut(file, before);
    LeanPrintBinder(BinderGroupAt(const_cast<BinderGroup *>(group), i), env, map, file);
    LeanPut(file, after);
  }
}

// States that one spec follows from another. For all target binders, the target's require must
// entail some choice of source binders for which the source's require holds, separated from a
// frame: for all return values, the source's ensure yields the target's ensure through "-*".
void PrintDerivation(LeanPrinter *printer, const char *name, const FuncSpec *base,
                     const FuncSpec *derived) {
  SymbolEnv *env = printer->env;
  FILE *goal = printer->goal;
  SpecEntailmentContext ctx;
  SpecEntailmentContextInit(&ctx, base, derived, name, env);
  PrintNameMap *map = ctx.map;
  LeanPrintf(goal, "noncomputable def %s : Prop :=\n  ", name);
  if (BinderGroupSize(&ctx.target_binders) > 0) {
    LeanPut(goal, "forall ");
    PrintBinders(&ctx.target_binders, "(", ") ", map, env, goal);
    LeanPut(goal, ",\n");
  }
  // Default values needed by the target are bound up front, outside the entailment, and are thus
  // also in scope on the right of "|--".
  PolyTypeList *target_types = AssertionListDefaultValueTypes(ctx.target.require, env);
  target_types =
      PolyTypeListConcat(target_types, AssertionListDefaultValueTypes(ctx.target.ensure, env));
  PolyTypeList *source_types = AssertionListDefaultValueTypes(ctx.source.require, env);
  source_types =
      PolyTypeListConcat(source_types, AssertionListDefaultValueTypes(ctx.source.ensure, env));
  // Keeps just the source types that the target's binders do not cover. If the target needs T1 and
  // the source T1 and T2, only T2 gets a binder under the entailment.
  PolyTypeList *source_only = PolyTypeListNew();
  for (const PolyTypeListNode *n = source_types->head; n != nullptr; n = n->next) {
    if (!ContainsType(target_types, n->type)) {
      // A deep copy is needed because source_types is freed right after this loop.
      PolyTypeListAppend(PolyTypeDeepCopy(n->type), source_only);
    }
  }
  PolyTypeListFree(source_types);
  PrintDefaultTypes(target_types, 0, map, env, goal);
  LeanPrintTargetList(ctx.target.require, 1, "(", ")\n", env, map, goal);
  LeanPut(goal, "|--\n");
  PrintBinders(&ctx.source_binders, "  EX ", ",\n", map, env, goal);
  PrintDefaultTypes(source_only, 1, map, env, goal);
  LeanPrintTargetList(ctx.source.require, 1, "(", ")\n", env, map, goal);
  // This opening parenthesis spans the ALL binders and both ensures; it is closed by the "))" that
  // ends the last target list.
  LeanPut(goal, "  **\n  (");
  PrintBinders(&ctx.target.return_group, "ALL ", ",\n", map, env, goal);
  LeanPrintTargetList(ctx.source.ensure, 1, "(", ")\n", env, map, goal);
  LeanPut(goal, "  -*\n");
  LeanPrintTargetList(ctx.target.ensure, 1, "(", "))\n\n", env, map, goal);
  SpecEntailmentContextFree(&ctx);
}

// The table links its entries from newest to oldest. Collecting them and walking backwards visits
// functions oldest first, which fixes the order of the printed conditions.
template <typename Visit>
void ForEachFunction(SymbolEnv *env, Visit visit) {
  const HashMap *table = env->tables.funcs;
  if (table == nullptr) return;
  std::vector<func_info *> funcs;
  for (const HashMapEntry *e = table->newest; e != nullptr; e = e->older) {
    funcs.push_back(static_cast<func_info *>(e->value));
  }
  for (auto it = funcs.rbegin(); it != funcs.rend(); ++it) visit(*it);
}

// Sorting by id makes the output order independent of how the table links its entries. A null
// table gives no records.
std::vector<RecordInfo *> Records(const HashMap *map) {
  std::vector<RecordInfo *> values;
  if (map == nullptr) return values;
  for (const HashMapEntry *e = map->newest; e != nullptr; e = e->older) {
    values.push_back(static_cast<RecordInfo *>(e->value));
  }
  std::sort(values.begin(), values.end(),
            [](const RecordInfo *a, const RecordInfo *b) { return a->id < b->id; });
  return values;
}

// Searches the evidence of the whole program, not of one function, because a unit counts as
// reached if any function invoked it.
bool UnitHasEvidence(VerifiedProgram *program, uint32_t unit) {
  for (VerifiedProgram *node = program; node != nullptr; node = node->next) {
    if (node->witnesses == nullptr) continue;
    for (const AsmInvocationEvidence *e = node->witnesses->asm_evidence; e != nullptr; e = e->next) {
      if (e->unit_id == unit) return true;
    }
  }
  return false;
}

// The inline-asm condition printer's table for Lean text.
void AsmExprCallback(const ExprVal *expr, SymbolEnv *env, const PrintNameMap *map, FILE *file) {
  // The backend table hands out const maps while the Lean printers take mutable ones, hence the
  // casts in these three adapters.
  LeanAsmExprPrinter(expr, env, const_cast<PrintNameMap *>(map), file);
}

void AsmAssertionCallback(const Assertion *assertion, int exact, const char *open,
                          const char *close, SymbolEnv *env, const PrintNameMap *map, FILE *file) {
  LeanPrintAssertion(assertion, exact, open, close, env, const_cast<PrintNameMap *>(map), file, 1);
}

void AsmBindersCallback(const EntailmentContext *ctx, const PrintNameMap *map, SymbolEnv *env,
                        FILE *file) {
  LeanAsmContextPrinter(const_cast<EntailmentContext *>(ctx), env, const_cast<PrintNameMap *>(map),
                        file);
}

// Passed to AsmVcPrint, which calls back through it so that expressions, assertions and binders
// come out as Lean text.
const AsmVcBackend kLeanAsmBackend = {1, AsmExprCallback, AsmAssertionCallback,
                                      AsmBindersCallback};

// Decides both whether the goal header gets its asm section and which name the final definition in
// the check file receives.
bool HasAsmUnits(SymbolEnv *env) {
  return env->tables.asm_units != nullptr && env->tables.asm_units->count != 0;
}

// The length of the leading import lines of an Import Lean text.
size_t LeadingImportLength(const char *text) {
  // The end of the last import line accepted so far. For "import A\n\nimport B\nopen C" it becomes
  // 9, then 19; the scan stops at "open", so the result is 19 and the rest starts there.
  size_t end = 0;
  for (;;) {
    // Blank space before a candidate line is skipped through p and not through end, so blanks
    // after the last import stay with the remaining text.
    size_t p = end;
    while (text[p] == ' ' || text[p] == '\t' || text[p] == '\r' || text[p] == '\n') ++p;
    // A blank must follow the keyword, so a word such as "important" does not match. The character
    // after it is read only once all six letters matched, so the read goes no further than the
    // terminator.
    if (strncmp(text + p, "import", 6) != 0 || (text[p + 6] != ' ' && text[p + 6] != '\t')) break;
    const char *newline = strchr(text + p, '\n');
    // A last import line without a newline reaches to the end of the text; the next round then
    // meets the terminator and stops.
    end = newline != nullptr ? static_cast<size_t>(newline - text) + 1 : strlen(text);
  }
  return end;
}

// The format must fit the arguments: two %s (name, name) without a module, three (name, module,
// name) with one. A mismatch is undefined behaviour, which the compiler cannot catch through this
// parameter.
void PrintNameList(FILE *file, const StringList *list, const char *format_one,
                   const char *module) {
  for (const StringListNode *n = list != nullptr ? list->head : nullptr; n != nullptr;
       n = n->next) {
    if (module == nullptr) {
      LeanPrintf(file, format_one, n->str, n->str);
    } else {
      LeanPrintf(file, format_one, n->str, module, n->str);
    }
  }
}

}  // namespace

// ---- Printer state ---------------------------------------------------------------

void LeanPrinterInit(LeanPrinter *printer, FILE *goal, SymbolEnv *env) {
  // goal_names holds what the goal file already defines and guards against a second definition.
  // auto_names and manual_names each become fields of VC_Correct and theorems in their own file.
  // split_names become mere examples in the manual file.
  printer->goal_names = StringListNew();
  printer->auto_names = StringListNew();
  printer->manual_names = StringListNew();
  printer->split_names = StringListNew();
  // File and environment are borrowed: LeanPrinterFree releases just the lists and does not close
  // the file.
  printer->goal = goal;
  printer->env = env;
}

void LeanPrinterFree(LeanPrinter *printer) {
  // Iterates over the addresses of the fields, so that each pointer can be reset to null after its
  // list is freed.
  for (StringList **list : {&printer->goal_names, &printer->auto_names, &printer->manual_names,
                            &printer->split_names}) {
    StringListFree(*list);
    *list = nullptr;
  }
}

// A linear search by text; a null list contains nothing.
bool LeanNameListHas(const StringList *list, const char *name) {
  for (const StringListNode *n = list != nullptr ? list->head : nullptr; n != nullptr;
       n = n->next) {
    if (strcmp(n->str, name) == 0) return true;
  }
  return false;
}

// Returns 1 when the name was new and 0 when it was there already. Callers use this to print a
// definition exactly once. The list gets its own copy, so the caller may free or reuse its string.
int32_t LeanNameListAdd(StringList *list, const char *name) {
  if (LeanNameListHas(list, name)) return 0;
  StringListAppend(xstrdup(name), list);
  return 1;
}

// ---- Module names -------------------------------------------------------------------

char *LeanGoalModuleName() { return LeanModuleName(ParasLeanLogicPath, ParasGoalPath); }
// Like the other name functions here, this returns a heap string that the caller has to free,
// which the callers do through Take.
char *LeanAutoModuleName() { return LeanModuleName(ParasLeanLogicPath, ParasProofAutoPath); }
char *LeanManualModuleName() { return LeanModuleName(ParasLeanLogicPath, ParasProofManualPath); }

// With the stem foo_goal and the logic path A.B, the name is A.B.foo_goal_check before quoting.
// Without a logic path the prefix and its dot are dropped.
char *LeanCheckNamespace() {
  std::string check = Take(PathStem(ParasGoalPath)) + "_check";
  if (ParasLeanLogicPath == nullptr || ParasLeanLogicPath[0] == '\0') {
    return LeanQuoteName(check.c_str());
  }
  return LeanQuoteName((std::string(ParasLeanLogicPath) + "." + check).c_str());
}

// ---- The program ----------------------------------------------------------------------

void LeanPrintGoalHeader(VerifiedProgram *program, SymbolEnv *env, FILE *goal) {
  if (goal == nullptr) return;
  LeanPut(goal, "import Nimbra.SL.LeanPrinterPrelude\n\n");
  // Lean accepts imports only at the top of a file, so each extern text is cut in two: its leading
  // imports go here, before any other command, and the remainder follows the open commands below.
  for (const ExternCoqItem *item = env->extern_items; item != nullptr; item = item->next) {
    if (item->kind != EXTERN_IMPORT_LEAN || item->text == nullptr) continue;
    size_t lead = LeadingImportLength(item->text);
    // The precision limits the output to the import part; the text itself is not terminated there.
    if (lead > 0) LeanPrintf(goal, "%.*s\n", static_cast<int>(lead), item->text);
  }
  // This namespace qualifies the conditions: the auto, manual and check files refer to them as
  // module.name, built from the same function.
  std::string module = Take(LeanGoalModuleName());
  LeanPut(goal,
          "\nset_option maxHeartbeats 2000000\n"
          "set_option maxRecDepth 4000\n"
          "set_option linter.unusedVariables false\n\n");
  LeanPrintf(goal, "namespace %s\n\n", module.c_str());
  LeanPut(goal,
          "open Zentrix\n"
          "open Nimbra.Common.CTypes Nimbra.CoreLang.CTypes\n"
          "open Nimbra.SL.FloatLib\n"
          "open Nimbra.SL.CNotation\n"
          "open Nimbra.SL.CommonAssertion\n"
          "open Nimbra.SL.CommonAssertion.DerivedPredSig\n"
          "open Nimbra.SL.CommonAssertion.SeparationLogicSig\n"
          "open Nimbra.SL.IntLib\n"
          "open Nimbra.SL.SeparationLogic\n");
  for (const ExternCoqItem *item = env->extern_items; item != nullptr; item = item->next) {
    if (item->kind != EXTERN_IMPORT_LEAN || item->text == nullptr) continue;
    const char *rest = item->text + LeadingImportLength(item->text);
    if (rest[0] != '\0') LeanPrintf(goal, "%s\n", rest);
  }
  const char *rules = DefaultCRulesModuleName();
  LeanPut(goal, "open scoped Nimbra Nimbra.SL.KYT CoqZ\n\n");
  LeanPrintf(goal, "local instance : KytContext := ⟨%s⟩\n\n", rules);
  // The pointer size is in bytes: 8 gives Arch64 and 4 gives Arch32.
  LeanPrintf(goal, "local instance : KytArchContext := ⟨Nimbra.SL.CArch.Arch%d⟩\n",
             ArchPointerSize() * 8);
  // Only the exact text "little" selects little endian; any other value, and null, selects big.
  LeanPrintf(goal, "local instance : KytEndianContext := ⟨Nimbra.SL.CArch.%sEndian⟩\n\n",
             ParasEndian != nullptr && strcmp(ParasEndian, "little") == 0 ? "Little" : "Big");
  LeanPrintArrayAbbrevs(goal, rules);
  if (!HasAsmUnits(env)) return;
  // Lean checks these examples by computation, so the goal file is accepted just for 8-byte
  // pointers and little endian: the bytes 1, 2 give 1 + 2 * 256 = 513, while big endian would give
  // 258.
  LeanPut(goal,
          "-- Machine and C/asm boundary soundness remain open.\n"
          "example : KytContext.arch.ptr_size = 8 := rfl\n"
          "example : KytContext.endian.n_bytes_to_Z 2 #v[1, 2] = 513 := rfl\n");
  // A unit no evidence record refers to was never reached.
  std::vector<uint32_t> units;
  for (const HashMapEntry *e = env->tables.asm_units->newest; e != nullptr; e = e->older) {
    uint32_t id = static_cast<const AsmUnit *>(e->value)->id;
    if (!UnitHasEvidence(program, id)) units.push_back(id);
  }
  // Table order is not id order; sorting keeps the notes in a stable order.
  std::sort(units.begin(), units.end());
  for (uint32_t unit : units) {
    LeanPrintf(goal, "-- asm unit %u has no recorded invocation; pending.\n", unit);
  }
}

void LeanPrintEnvRecordDefs(SymbolEnv *env, FILE *goal) {
  // One list is threaded through structs and then unions, so a call can see what earlier calls
  // recorded. Starting a new one per table would lose that.
  IdList *done = nullptr;
  for (const HashMap *table : {env->tables.structs, env->tables.unions}) {
    for (RecordInfo *record : Records(table)) LeanPrintRecordDefs(record, &done, env, goal);
  }
  IdListFree(done);
}

void LeanPrintFunctionVCs(VerifiedProgram *program, SymbolEnv *env, LeanPrinter *printer) {
  std::vector<VerifiedProgram *> nodes = Nodes(program);
  // Walks the list from its last node to its first. Each witness set goes through the naming check
  // before anything of it is printed.
  for (auto it = nodes.rbegin(); it != nodes.rend(); ++it) {
    WitnessSetCheckNamed((*it)->function, (*it)->witnesses, env);
    LeanPrintFunctionWitnesses((*it)->function, (*it)->witnesses, printer);
  }
}

void LeanPrintFunctionWitnesses(const char *function, WitnessSet *set, LeanPrinter *printer) {
  // A function may have no witness set, in which case nothing is printed or registered for it.
  if (set == nullptr) return;
  for (AsmInvocationEvidence *e = set->asm_evidence; e != nullptr; e = e->next) {
    char *block = xformat("%s_asm_u%u_call%u_block", function, e->unit_id, e->invocation_id);
    // Names are registered only if the block was printed. Otherwise the goal file gets a comment,
    // and neither VC_Correct nor the manual file mentions a condition that has no definition.
    if (AsmVcPrint(e, printer->env, printer->goal, block, &kLeanAsmBackend)) {
      LeanNameListAdd(printer->goal_names, block);
      LeanNameListAdd(printer->manual_names, block);
    } else {
      LeanPrintf(printer->goal, "-- %s: program VCs pending (capture temporaries)\n", block);
    }
    // The name lists hold their own copies, so the block name can be freed here.
    free(block);
  }
  LeanPrintSafetyWits(function, set->safety, printer);
  LeanPrintEntailWits(function, set->entail, printer);
  LeanPrintReturnWits(function, set->return_check, printer);
  LeanPrintPartialSolveWits(function, set->partial_solve, printer);
  LeanPrintWhichImpliesWits(function, set->which_implies, printer);
}

void LeanPrintSpecDerivations(LeanPrinter *printer) {
  ForEachFunction(printer->env, [&](func_info *func) {
    if (func->name == nullptr) return;
    for (const FuncSpec *spec = func->specs; spec != nullptr; spec = spec->next) {
      // Only named specs that state what they derive from lead to a condition; the others are
      // skipped.
      if (spec->name == nullptr || spec->derived_by == nullptr) continue;
      const FuncSpec *base = FuncInfoFindSpecByName(func, spec->derived_by);
      // A base that cannot be found, or has no name, ends in a fatal error, since the condition
      // could not be stated or named.
      if (base == nullptr || base->name == nullptr) {
        FatalSymexecError("function spec %s is derived by missing spec %s", spec->name,
                          spec->derived_by);
      }
      // For function f with spec high derived from low, the name is f_low_entail_high. A name seen
      // before is skipped whole, so the definition appears once.
      std::string name = std::string(func->name) + "_" + base->name + "_entail_" + spec->name;
      if (!LeanNameListAdd(printer->goal_names, name.c_str())) continue;
      LeanNameListAdd(printer->manual_names, name.c_str());
      PrintDerivation(printer, name.c_str(), base, spec);
    }
  });
}

void LeanPrintGoalEnd(LeanPrinter *printer) {
  FILE *goal = printer->goal;
  if (goal == nullptr) return;
  std::string module = Take(LeanGoalModuleName());
  // One field per condition, typed by the condition itself, so a value of this structure needs a
  // proof of each. Split goals get no field: they help with a manual proof but are not required.
  // It must come after all conditions have been registered.
  LeanPut(goal, "\nstructure VC_Correct : Type where\n");
  PrintNameList(goal, printer->auto_names, "  proof_of_%s : %s\n", nullptr);
  PrintNameList(goal, printer->manual_names, "  proof_of_%s : %s\n", nullptr);
  LeanPrintf(goal, "\nend %s\n", module.c_str());
}

void LeanPrintAutoFile(LeanPrinter *printer, FILE *file) {
  if (file == nullptr) return;
  std::string goal = Take(LeanGoalModuleName());
  std::string module = Take(LeanAutoModuleName());
  LeanPrintf(file, "import %s\n", goal.c_str());
  LeanPut(file, "\nset_option linter.unusedVariables false\n\n");
  LeanPrintf(file, "namespace %s\n\n", module.c_str());
  // The names are qualified with the goal module because this file has a namespace of its own.
  // Each proof starts out as sorry.
  PrintNameList(file, printer->auto_names, "theorem proof_of_%s : %s.%s := by\n  sorry\n\n",
                goal.c_str());
  LeanPrintf(file, "\nend %s\n", module.c_str());
}

void LeanPrintManualFile(LeanPrinter *printer, FILE *file) {
  if (file == nullptr) return;
  std::string goal = Take(LeanGoalModuleName());
  std::string auto_module = Take(LeanAutoModuleName());
  std::string module = Take(LeanManualModuleName());
  LeanPrintf(file, "import %s\nimport %s\n", goal.c_str(), auto_module.c_str());
  LeanPut(file, "\nset_option linter.unusedVariables false\n\n");
  LeanPrintf(file, "namespace %s\n\n", module.c_str());
  // Split goals come out as anonymous examples, so nothing can refer to them and the check file
  // does not depend on them.
  for (const StringListNode *n = printer->split_names->head; n != nullptr; n = n->next) {
    LeanPrintf(file, "example : %s.%s := by\n  sorry\n\n", goal.c_str(), n->str);
  }
  LeanPut(file, "\n");
  PrintNameList(file, printer->manual_names, "theorem proof_of_%s : %s.%s := by\n  sorry\n\n",
                goal.c_str());
  LeanPrintf(file, "\nend %s\n", module.c_str());
}

void LeanPrintCheckFile(LeanPrinter *printer, FILE *file) {
  if (file == nullptr) return;
  std::string goal = Take(LeanGoalModuleName());
  std::string auto_module = Take(LeanAutoModuleName());
  std::string manual = Take(LeanManualModuleName());
  std::string check = Take(LeanCheckNamespace());
  LeanPrintf(file, "import %s\nimport %s\n", auto_module.c_str(), manual.c_str());
  LeanPrintf(file, "\nnamespace %s\n\n", check.c_str());
  LeanPrintf(file, "open %s\nopen %s\n\n", auto_module.c_str(), manual.c_str());
  // Fills the VC_Correct structure field by field from the two proof modules. Lean accepts it only
  // if each theorem exists with the type stated in the goal file, so the fields must come from the
  // same two lists as the structure.
  LeanPrintf(file, "def %s : %s.VC_Correct where\n",
             HasAsmUnits(printer->env) ? "EmittedProgramVCs" : "VC_Correctness", goal.c_str());
  PrintNameList(file, printer->auto_names, "  proof_of_%s := %s.proof_of_%s\n",
                auto_module.c_str());
  PrintNameList(file, printer->manual_names, "  proof_of_%s := %s.proof_of_%s\n",
                manual.c_str());
  LeanPrintf(file, "\nend %s\n", check.c_str());
}

void LeanPrintProgram(VerifiedProgram *program, SymbolEnv *env, FILE *goal, FILE *check,
                      FILE *auto_file, FILE *manual) {
  LeanPrinter printer;
  LeanPrinterInit(&printer, goal, env);
  // The order matters: record definitions precede the conditions that may mention them, and the
  // function conditions and spec derivations must be complete before the end of the goal file and
  // the other three files, which just replay the name lists.
  LeanPrintGoalHeader(program, env, goal);
  LeanPrintEnvRecordDefs(env, goal);
  LeanPrintFunctionVCs(program, env, &printer);
  LeanPrintSpecDerivations(&printer);
  LeanPrintGoalEnd(&printer);
  LeanPrintAutoFile(&printer, auto_file);
  LeanPrintManualFile(&printer, manual);
  LeanPrintCheckFile(&printer, check);
  LeanPrinterFree(&printer);
}

// ---- Witness lists ---------------------------------------------------------------------

void LeanPrintSafetyWits(const char *function, SafetyCheckerWit *list, LeanPrinter *printer) {
  std::vector<SafetyCheckerWit *> nodes = Nodes(list);
  int32_t index = 0;
  // The last node of the list gets number 1, so a list of three nodes is numbered 3, 2, 1 from its
  // head.
  for (auto it = nodes.rbegin(); it != nodes.rend(); ++it) {
    SafetyCheckerWit *wit = *it;
    std::string name = WithBranch(std::string(function) + "_safety_wit_" + std::to_string(++index),
                                  BranchOf(wit->assertion));
    SafetyPrintCache *cache = &wit->cache;
    // A nonzero result means the condition was discharged, which sends it to the auto file.
    if (cache->result != 0) {
      LeanPrintVCSimple(printer, name.c_str(), cache->source, cache->targets, 1, 0, cache->names);
      continue;
    }
    // No simplification is done here: plain copies stand in for the simplified pair, and the final
    // 1 suppresses the spatial split goal. Splitting by Prop still takes place.
    Assertion *source = AssertionDeepCopy(cache->source);
    AssertionList *targets = AssertionListDeepCopy(cache->targets);
    LeanPrintVCSplit(printer, cache->source, cache->targets, source, targets, 1, 0, name.c_str(),
                     cache->names, 1);
    AssertionFree(source);
    AssertionListFree(targets);
  }
}

void LeanPrintEntailWits(const char *function, EntailWit *list, LeanPrinter *printer) {
  std::vector<EntailWit *> nodes = Nodes(list);
  int32_t index = 0;
  for (auto it = nodes.rbegin(); it != nodes.rend(); ++it) {
    // The index advances per witness, even for one without items, so a number stays tied to the
    // witness's place in the list.
    PrintItemList(printer, function, "entail", ++index, (*it)->cache, (*it)->all_proved != 0, 0,
                  nullptr);
  }
}

void LeanPrintReturnWits(const char *function, ReturnCheckWit *list, LeanPrinter *printer) {
  int32_t index = 0;
  // Unlike the other witness lists, this one is walked from its head, so the first node gets
  // number 1.
  for (ReturnCheckWit *wit = list; wit != nullptr; wit = wit->next) {
    PrintItemList(printer, function, "return", ++index, wit->cache, false, 0, wit->scopes);
  }
}

void LeanPrintWhichImpliesWits(const char *function, WhichImpliesWit *list,
                               LeanPrinter *printer) {
  std::vector<WhichImpliesWit *> nodes = Nodes(list);
  int32_t index = 0;
  for (auto it = nodes.rbegin(); it != nodes.rend(); ++it) {
    WhichImpliesWit *wit = *it;
    // A witness without a cache prints nothing but still uses up its number.
    PrintItemList(printer, function, "which_implies", ++index,
                  wit->cache != nullptr ? wit->cache->list : nullptr, false, 1, wit->scopes);
  }
}

void LeanPrintPartialSolveWits(const char *function, PartialSolveWit *list,
                               LeanPrinter *printer) {
  std::vector<PartialSolveWit *> nodes = Nodes(list);
  int32_t index = 0;
  for (auto it = nodes.rbegin(); it != nodes.rend(); ++it) {
    PartialSolveWit *wit = *it;
    // W, and its P and A forms with their suffixes after the branch name.
    std::string base = WithBranch(
        std::string(function) + "_partial_solve_wit_" + std::to_string(++index),
        BranchOf(wit->print_source));
    const std::string &whole = base;
    // Without a pure part there is nothing to split off: the whole condition is stated directly
    // and goes to the auto file.
    if (wit->pure_source == nullptr) {
      LeanPrintVCSimple(printer, whole.c_str(), wit->print_source, wit->print_targets, 1, 1,
                        wit->names);
      continue;
    }
    std::string pure = base + "_pure";
    std::string aux = base + "_aux";
    // With binders the pure goal is printed as exact and may get a spatial split goal; without
    // them it is neither, as the last argument of LeanPrintVCSplit below shows.
    int32_t exact = BinderGroupSize(&wit->binders) > 0 ? 1 : 0;
    if (wit->result != 0) {
      LeanPrintVCSimple(printer, pure.c_str(), wit->pure_source, wit->pure_targets, 1, exact,
                        wit->names);
    } else {
      Simplified simple;
      Simplify(&simple, wit->pure_source, wit->pure_targets, nullptr, wit->names, printer->env);
      LeanPrintVCSplit(printer, wit->pure_source, wit->pure_targets, simple.source,
                       simple.targets, 1, exact, pure.c_str(), wit->names, exact == 0 ? 1 : 0);
    }
    // The aux form is defined but put on neither proof list, since it is needed just as the
    // conclusion of the implication below.
    if (LeanNameListAdd(printer->goal_names, aux.c_str())) {
      LeanPrintf(printer->goal, "noncomputable def %s : Prop :=\n  ", aux.c_str());
      PrintEntailmentLayout(wit->print_source, wit->print_targets, 1, 1, wit->names, printer->env,
                            printer->goal);
      LeanPut(printer->goal, "\n");
    }
    // The whole condition is "pure -> aux". Two proofs are owed: this implication, in the auto
    // file, and the pure part, in the auto or the manual file depending on the result.
    if (LeanNameListAdd(printer->goal_names, whole.c_str())) {
      LeanPrintf(printer->goal, "noncomputable def %s : Prop := %s -> %s\n\n", whole.c_str(),
                 pure.c_str(), aux.c_str());
    }
    LeanNameListAdd(printer->auto_names, whole.c_str());
  }
}

// ---- One condition ------------------------------------------------------------------------

void LeanPrintVCSimple(LeanPrinter *printer, const char *name, const Assertion *source,
                       const AssertionList *targets, int32_t eliminate, int32_t exact,
                       PrintNameMap *map) {
  if (LeanNameListAdd(printer->goal_names, name)) {
    LeanPrintf(printer->goal, "noncomputable def %s : Prop :=\n  ", name);
    PrintEntailmentLayout(source, targets, eliminate, exact, map, printer->env, printer->goal);
    LeanPut(printer->goal, "\n");
  }
  // Registered even if the definition was already there; the list itself drops duplicates.
  LeanNameListAdd(printer->auto_names, name);
}

void LeanPrintVCSplit(LeanPrinter *printer, const Assertion *source, const AssertionList *targets,
                      const Assertion *simple_source, const AssertionList *simple_targets,
                      int32_t eliminate, int32_t exact, const char *name, PrintNameMap *map,
                      int32_t no_split) {
  SymbolEnv *env = printer->env;
  FILE *goal = printer->goal;
  // A repeated name gets no second definition and no second set of split goals, but it is still
  // made sure to be on the manual list.
  if (!LeanNameListAdd(printer->goal_names, name)) {
    LeanNameListAdd(printer->manual_names, name);
    return;
  }
  bool one = simple_targets != nullptr && simple_targets->next == nullptr;
  LeanPrintf(goal, "noncomputable def %s : Prop :=\n  ", name);
  if (!one) {
    PrintEntailmentLayout(source, targets, eliminate, exact, map, env, goal);
    LeanPut(goal, "\n");
  } else {
    // The condition is a disjunction, so proving either the original pair or its simplified form
    // is enough. The simplified side is printed with eliminate 0, whatever the caller passed.
    LeanPut(goal, "(\n");
    PrintEntailmentLayout(source, targets, eliminate, exact, map, env, goal);
    LeanPut(goal, ") ∨\n(\n");
    PrintEntailmentLayout(simple_source, simple_targets, 0, exact, map, env, goal);
    LeanPut(goal, ")\n\n");
    const Assertion *target = simple_targets->assertion;
    // Props are split off one by one only without existentials: separate goals could each choose a
    // different value for a variable that the whole target must share.
    if (!HasEx(target)) {
      int32_t number = 0;
      // Numbers follow the position in the list, from 1: a target with two Props gives
      // name_split_goal_1 and name_split_goal_2.
      for (const PropList *p = target->prop_list; p != nullptr; p = p->next) {
        std::string split = std::string(name) + "_split_goal_" + std::to_string(++number);
        if (LeanNameListAdd(printer->goal_names, split.c_str())) {
          LeanPrintf(goal, "noncomputable def %s : Prop :=\n  ", split.c_str());
          // With no Seps in the source the goal is a plain Lean proposition; otherwise it must be
          // stated as an entailment whose target holds just this Prop.
          if (simple_source->sep_list == nullptr) {
            LeanPrintSplitPropGoal(simple_source, p->prop, map, env, goal);
          } else {
            Assertion *only = PartOf(target);
            AssertionAddProp(only, PropDeepCopy(p->prop));
            AssertionList *one_target = OneTarget(only);
            PrintEntailmentLayout(simple_source, one_target, 0, 0, map, env, goal);
            AssertionListFree(one_target);
          }
          LeanPut(goal, "\n");
        }
        LeanNameListAdd(printer->split_names, split.c_str());
      }
    }
    // Seps on one side are enough: a source with Seps and a target without any still leaves
    // something to show. Existentials do not prevent this goal, since PartOf keeps their binders.
    if (no_split == 0 && (simple_source->sep_list != nullptr || target->sep_list != nullptr)) {
      std::string split = std::string(name) + "_split_goal_spatial";
      if (LeanNameListAdd(printer->goal_names, split.c_str())) {
        LeanPrintf(goal, "noncomputable def %s : Prop :=\n  ", split.c_str());
        Assertion *seps = PartOf(target);
        // Just the Seps are copied; the target's Props are left out of this goal.
        seps->sep_list = SepListDeepCopy(target->sep_list);
        AssertionList *one_target = OneTarget(seps);
        PrintEntailmentLayout(simple_source, one_target, 0, exact, map, env, goal);
        AssertionListFree(one_target);
        LeanPut(goal, "\n");
      }
      LeanNameListAdd(printer->split_names, split.c_str());
    }
  }
  LeanNameListAdd(printer->manual_names, name);
}

void LeanPrintSplitPropGoal(const Assertion *source, const Prop *prop, PrintNameMap *map,
                            SymbolEnv *env, FILE *file) {
  // The Prop is wrapped in a target of its own because the context and its preamble work on whole
  // entailments. The layout has no "|--": after the preamble comes the bare Prop.
  Assertion *only = AssertionNew();
  AssertionAddProp(only, PropDeepCopy(prop));
  AssertionList *targets = OneTarget(only);
  EntailmentContext ctx;
  EntailmentContextInit(&ctx, source, targets, 0, map, env);
  LeanPrintContextPreamble(&ctx, ctx.map, env, file);
  PrintNameContext names;
  PrintNameContextInit(&names, ctx.map, nullptr);
  LeanPut(file, "  ");
  // Prints the Prop held by the context, not the parameter, so that it matches the names in the
  // context's map.
  LeanPrintProp(ctx.targets->assertion->prop_list->prop, env, file, &names);
  LeanPut(file, "\n");
  // The context was set up from targets, so it is released first.
  EntailmentContextFree(&ctx);
  AssertionListFree(targets);
}

void LeanSimplifyEntailment(Assertion *source, AssertionList *targets, const StringList *scopes,
                            SymbolEnv *env) {
  // A division by zero met here was judged by the goal's check, which left
  // it unproved: the simplified goal keeps such a term as it is.
  FoldStopCapture capture;
  // Needs a non-null list, and only its first target is simplified; Simplify calls this for
  // exactly one target.
  Assertion *target = targets->assertion;
  StringList *names = StringListNew();
  for (const StringListNode *n = scopes != nullptr ? scopes->head : nullptr; n != nullptr;
       n = n->next) {
    LeanNameListAdd(names, n->str);
  }
  // These two scopes are tried in addition to the caller's; adding through LeanNameListAdd avoids
  // listing a scope twice.
  LeanNameListAdd(names, "core");
  LeanNameListAdd(names, "local");
  SolveResult *solved = solveEntailmentInScopes(source, target, env, names);
  // Unification is tried only if Seps or existentials remain in the target.
  if (target->sep_list != nullptr || HasEx(target)) {
    Assertion *source_copy = AssertionDeepCopy(source);
    Assertion *target_copy = AssertionDeepCopy(target);
    SolveResult *unified = unifySolveEntailment(source_copy, target_copy, env);
    // Unification runs on copies, so a null result leaves the pair untouched. On success the
    // contents are swapped, which keeps the caller's pointers valid, and the old contents are
    // freed through the copies below.
    if (unified != nullptr) {
      std::swap(*source, *source_copy);
      std::swap(*target, *target_copy);
    }
    SolveResultFree(unified);
    AssertionFree(source_copy);
    AssertionFree(target_copy);
  }
  SolveResultFree(solveEntailmentPcancel(source, target, env));
  SolveResultFree(solveEntailmentTagcancel(source, target, env));
  // Pruning comes before the next test: a target whose existentials have all become unused then
  // counts as having none, and its Props can be solved.
  AssertionPruneUnusedExists(target, env);
  if (!HasEx(target)) {
    PropEntailResult *entailed = PropEntail(source->prop_list, target->prop_list, env);
    // Status -1 leaves the Props as they are. Otherwise the target keeps just the residual, the
    // Props that could not be proved, taken out of the result before it is freed.
    if (entailed->status != -1) {
      PropListFree(target->prop_list);
      target->prop_list = TakeResidual(entailed);
    }
    PropEntailResultFree(entailed);
  }
  SolveResultFree(solved);
  StringListFree(names);
}

// ---- Inline-asm callbacks --------------------------------------------------------------------

void LeanAsmExprPrinter(const ExprVal *expr, SymbolEnv *env, PrintNameMap *map, FILE *file) {
  PrintNameContext ctx;
  PrintNameContextInit(&ctx, map, nullptr);
  LeanPrintExprVal(expr, env, file, &ctx);
}

void LeanAsmContextPrinter(EntailmentContext *ctx, SymbolEnv *env, PrintNameMap *map,
                           FILE *file) {
  // The preamble works on a copy, so names it adds do not end up in the caller's map.
  PrintNameMap *copy = PrintNameMapDeepCopy(map);
  LeanPrintContextPreamble(ctx, copy, env, file);
  PrintNameMapFree(copy);
}
