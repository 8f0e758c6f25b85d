/*
 * Writes the Coq goal file, the automatic and manual proof files and the check file around the
 * conditions that other printers emit. CoqPrintProgramProofFiles drives the rest, and its order
 * matters: the goal header reads the -slp folder map and then frees it, while the closing module
 * type reads the proof-name list and so has to follow the printers that record names. The check
 * file ties the output together, because Coq accepts its module only if the included proof files
 * supply what VC_Correct declares. The paths, the strategy list and the folder map are
 * process-wide settings.
 */
#include "SymExec/CoqPrint/CoqProofFiles.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include <algorithm>
#include <vector>

#include "SymExec/CoqPrint/CoqHeapModel.h"
#include "SymExec/CoqPrint/CoqProofNames.h"
#include "SymExec/CoqPrint/CoqSpecPrinter.h"
#include "SymExec/CoqPrint/CoqWitnessPrinter.h"
#include "SymExec/Paras.h"
#include "SymExec/ProofOutput.h"
#include "SymExec/SymExec/InlineAsm.h"
#include "SymExec/SymExec/InlineAsmEvidence.h"
#include "SymExec/SymExec/Witness.h"
#include "assertions/expr_val.h"
#include "assertions/mapping.h"
#include "common/diag.h"
#include "common/hashmap.h"
#include "common/list.h"
#include "common/memory.h"
#include "common/path.h"
#include "semantics/env.h"
#include "semantics/renaming.h"
#include "strategy/strategy_load.h"

namespace {

bool NonEmpty(const char *text) { return text != nullptr && text[0] != '\0'; }

std::string ModuleName(const char *path) {
  char *name = CoqModuleNameOfPath(path);
  std::string s = name;
  free(name);
  return s;
}

// The loaded strategy files that have soundness files (built-in texts have
// none), in load order; empty unless strategy soundness files are generated.
std::vector<std::string> SoundnessStrategyFiles() {
  std::vector<std::string> files;
  if (!ParasStrategyGen || LoadedStrategyFiles == nullptr) return files;
  for (const StringListNode *n = LoadedStrategyFiles->head; n != nullptr; n = n->next) {
    if (n->str != nullptr && !strategyNameIsBuiltin(n->str)) files.push_back(n->str);
  }
  return files;
}

// The logical path -slp gives the file's folder, or null.
const char *StrategyFolderLogicPath(const std::string &file) {
  if (ParasStrategyFolderLogicPaths == nullptr) return nullptr;
  std::string folder = StrTake(PathDirName(file.c_str()));
  char *full = PathFull(folder.empty() ? "." : folder.c_str());
  // The path expanded by PathFull is the first key; if that gives null, the folder as written
  // stands in. Trailing slashes are then cut, so "a/b/" and "a/b" look up the same key, while a
  // lone "/" is kept.
  std::string key = full != nullptr ? full : folder;
  free(full);
  while (key.size() > 1 && key.back() == '/') key.pop_back();
  const MappingValue *value = charMappingFind(key.c_str(), ParasStrategyFolderLogicPaths);
  // Second try with the folder as the file name spells it, which finds a key stored in that form.
  if (value == nullptr) value = charMappingFind(folder.c_str(), ParasStrategyFolderLogicPaths);
  // The result points into the map, so it has to be used before CoqPrintGoalHeader frees the map.
  return value != nullptr ? static_cast<const char *>(value->payload) : nullptr;
}

std::string FieldDefModule() {
  return NonEmpty(ParasFieldDefModuleName) ? ParasFieldDefModuleName : "fieldname_def";
}

// "From <logical path> Require Import <module>.", or without the path.
void PrintImport(FILE *out, const std::string &module) {
  if (NonEmpty(ParasCoqLogicPath)) {
    fprintf(out, "From %s Require Import %s.\n", ParasCoqLogicPath, module.c_str());
  } else {
    fprintf(out, "Require Import %s.\n", module.c_str());
  }
}

}  // namespace

// Works on the text alone and does not touch the file system: "out/sum_goal.v" gives "sum_goal",
// "sum_goal" stays as it is, and null gives an empty string. Only one final ".v" is cut, so
// "a.v.v" gives "a.v".
char *CoqModuleNameOfPath(const char *path) {
  if (path == nullptr) return xstrdup("");
  const char *slash = strrchr(path, '/');
  std::string name = slash != nullptr ? slash + 1 : path;
  if (name.size() >= 2 && name.compare(name.size() - 2, 2, ".v") == 0) name.erase(name.size() - 2);
  return xstrdup(name.c_str());
}

void CoqPrintModuleTypeOpen(FILE *out, const char *name) {
  if (out != nullptr) fprintf(out, "Module Type %s.\n\n", name);
}

void CoqPrintModuleOpen(FILE *out, const char *name, const char *module_type) {
  if (out == nullptr) return;
  if (module_type != nullptr) {
    fprintf(out, "Module %s : %s.\n\n", name, module_type);
  } else {
    fprintf(out, "Module %s.\n\n", name);
  }
}

void CoqPrintModuleEnd(FILE *out, const char *name) {
  if (out != nullptr) fprintf(out, "End %s.\n", name);
}

void CoqPrintImplicationDefinition(const char *name, const char *premise, const char *conclusion,
                                   FILE *out) {
  if (out != nullptr) fprintf(out, "Definition %s := %s -> %s.\n\n", name, premise, conclusion);
}

// Call this after the last name has been recorded: a name added later would have a lemma in a
// proof file but no axiom here, and the check module would not demand its proof.
void CoqPrintVCCorrectModuleType(FILE *out) {
  if (out == nullptr) return;
  CoqPrintModuleTypeOpen(out, "VC_Correct");
  std::vector<std::string> files = SoundnessStrategyFiles();
  for (const std::string &file : files) {
    fprintf(out, "Include %s_Strategy_Correct.\n", StrTake(PathStem(file.c_str())).c_str());
  }
  // The blank line depends on the setting and not on the list, so it is written even when no
  // strategy file qualifies.
  if (ParasStrategyGen) fputs("\n", out);
  StringList *names = ProofNameList();
  for (StringListNode *n = names != nullptr ? names->head : nullptr; n != nullptr; n = n->next) {
    // The recorded name serves twice, as the suffix of the axiom and as its type, which is the
    // Definition of that name in the goal file. CoqPrintAdmittedLemma uses the same pattern, so
    // the two match by name.
    fprintf(out, "Axiom proof_of_%s : %s.\n", n->str, n->str);
  }
  fputs("\n", out);
  CoqPrintModuleEnd(out, "VC_Correct");
}

void CoqPrintCheckFile(FILE *out, int32_t has_inline_asm) {
  if (out == nullptr) return;
  std::string g = ModuleName(ParasGoalPath);
  std::string a = ModuleName(ParasProofAutoPath);
  std::string m = ModuleName(ParasProofManualPath);
  if (NonEmpty(ParasCoqLogicPath)) fprintf(out, "From %s ", ParasCoqLogicPath);
  fprintf(out, "Require Import %s %s %s.\n\n", g.c_str(), a.c_str(), m.c_str());
  if (has_inline_asm) {
    fputs("(* Checks the emitted program VCs only. Inline asm machine and boundary soundness are "
          "pending. *)\n",
          out);
  }
  const char *module = has_inline_asm ? "EmittedProgramVCs" : "VC_Correctness";
  // The ascription to VC_Correct makes Coq compare the included contents with the module type; an
  // axiom without a matching lemma makes the check file fail to compile.
  fprintf(out, "Module %s : VC_Correct.\n", module);
  for (const std::string &file : SoundnessStrategyFiles()) {
    fprintf(out, "  Include %s_strategy_proof.\n", StrTake(PathStem(file.c_str())).c_str());
  }
  fprintf(out, "  Include %s.\n", a.c_str());
  fprintf(out, "  Include %s.\n", m.c_str());
  fprintf(out, "End %s.\n", module);
}

void CoqPrintLibraryImports(FILE *out) {
  if (out == nullptr) return;
  fputs("From Zentrix Require Import Feq EqDec.\n"
        "From Nimbra.Common Require Import COps CTypes.\n"
        "From Nimbra.CoreLang Require Import CTypes.\n"
        "From Nimbra.ASRT Require Import DefFiles ExprValHelper.\n"
        "From Nimbra.CSE Require Import CStmtDef CExprDef CStateDef CExprValHelper CStmtSem "
        "StateMachine Witness EnvDef AsrtDenote.\n"
        "Import PolyExprNotations.\n"
        "Import EqNotations.\n"
        "\n",
        out);
}

// Looks at the first word, or at the second when the first is a locality marker. "Local Open Scope
// Z" is judged by "Open" and gives 1, while "Definition x := 1" gives 0. Words are split at white
// space only and must match whole, so an unrecognised spelling counts as defining something and
// stays out of the proof files.
int32_t CoqExternItemDefinesNothing(const char *text) {
  static const char *const kLocality[] = {"Local", "Global", "#[local]", "#[global]", "#[export]"};
  static const char *const kCommands[] = {"Require", "From", "Import", "Export", "Open",
                                          "Close",   "Set",  "Unset"};
  std::vector<std::string> words;
  for (const char *p = text != nullptr ? text : ""; *p != '\0' && words.size() < 2;) {
    while (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\r') p++;
    const char *start = p;
    while (*p != '\0' && *p != ' ' && *p != '\t' && *p != '\n' && *p != '\r') p++;
    if (p != start) words.emplace_back(start, p);
  }
  if (words.empty()) return 1;  // prints as a lone period; defines nothing
  size_t at = 0;
  for (const char *word : kLocality) {
    if (words[0] == word) at = 1;
  }
  // A locality marker with nothing after it has no command to judge, so it is treated as a
  // definition.
  if (at >= words.size()) return 0;
  for (const char *word : kCommands) {
    if (words[at] == word) return 1;
  }
  return 0;
}

void CoqPrintExternImportItems(SymbolEnv *env, FILE *out) {
  if (env == nullptr || out == nullptr) return;
  // One item at a time through the environment's own writer, which keeps
  // its rule of the kinds written; the list is put back as it was.
  ExternCoqItem *all = env->extern_items;
  for (ExternCoqItem *item = all; item != nullptr; item = item->next) {
    if (!CoqExternItemDefinesNothing(item->text)) continue;
    // The successor is saved before the item is cut loose, because the writer prints the whole
    // list it finds in the environment and must see just this one item. The link has to be
    // restored before the loop steps on, or the walk would end after the first printed item.
    ExternCoqItem *next = item->next;
    item->next = nullptr;
    env->extern_items = item;
    EnvPrintExternCoqItems(env, out);
    item->next = next;
  }
  env->extern_items = all;
}

void CoqPrintProofHeader(SymbolEnv *env, FILE *out, int32_t manual) {
  if (out == nullptr) return;
  fputs("From Nimbra.Verification Require Import VCPrelude.\n", out);
  if (CoqHeapModelNeeded(env)) PrintImport(out, FieldDefModule());
  PrintImport(out, ModuleName(ParasGoalPath));
  // The manual file also sees the automatic one; the reverse import would make the two files
  // depend on each other.
  if (manual) PrintImport(out, ModuleName(ParasProofAutoPath));
  CoqPrintExternImportItems(env, out);
  fputs("Local Open Scope kyt.\n\n", out);
}

void CoqPrintVCPreludeImports(FILE *out) {
  if (out == nullptr) return;
  if (ExprValRealsUsed()) fputs("From Stdlib Require Import Reals.\nLocal Open Scope R_scope.\n", out);
  fputs("From Nimbra.Verification Require Import VCPrelude.\n\n", out);
}

// A null stream skips the text, but the extern items are still walked and the folder map is still
// released.
void CoqPrintGoalHeader(SymbolEnv *env, FILE *out) {
  if (out != nullptr) {
    if (ExprValRealsUsed()) {
      fputs("From Stdlib Require Import Reals.\nLocal Open Scope R_scope.\n", out);
    }
    fputs("From Nimbra.Verification Require Import VCPrelude.\n", out);
  }
  // The field-name module comes before the extern items, so their text can refer to what it
  // defines.
  if (CoqHeapModelNeeded(env) && out != nullptr) PrintImport(out, FieldDefModule());
  if (env != nullptr) EnvPrintExternCoqItems(env, out);
  if (out != nullptr) fputs("Local Open Scope kyt.\n", out);
  for (const std::string &file : SoundnessStrategyFiles()) {
    std::string stem = StrTake(PathStem(file.c_str()));
    const char *logic_path = StrategyFolderLogicPath(file);
    if (out == nullptr) continue;
    if (logic_path != nullptr) {
      fprintf(out, "From %s Require Import %s_strategy_goal.\n", logic_path, stem.c_str());
      fprintf(out, "From %s Require Import %s_strategy_proof.\n", logic_path, stem.c_str());
    } else {
      fprintf(out, "Require Import %s_strategy_goal.\n", stem.c_str());
      fprintf(out, "Require Import %s_strategy_proof.\n", stem.c_str());
    }
  }
  // The folder map serves this header only.
  charMappingFree(ParasStrategyFolderLogicPaths);
  // Cleared so that a later lookup finds no map instead of freed memory; from then on
  // StrategyFolderLogicPath returns null for each file.
  ParasStrategyFolderLogicPaths = nullptr;
  if (out != nullptr) fputs("\n", out);
}

namespace {

// Carries the target vector into CollectUnit, whose callback signature has no room for a context
// pointer. It is set only while AsmUnitsOf walks the table, so that function must not be entered
// again from within the walk.
std::vector<AsmUnit *> *visited_units = nullptr;

void CollectUnit(void *, void *value) { visited_units->push_back(static_cast<AsmUnit *>(value)); }

// The asm units of the environment by unit number.
std::vector<AsmUnit *> AsmUnitsOf(SymbolEnv *env) {
  std::vector<AsmUnit *> units;
  if (env == nullptr || env->tables.asm_units == nullptr) return units;
  visited_units = &units;
  HashMapForEach(env->tables.asm_units, CollectUnit);
  visited_units = nullptr;
  // Sorting by id keeps the order of the written comments independent of the order in which the
  // table is walked.
  std::sort(units.begin(), units.end(),
            [](const AsmUnit *a, const AsmUnit *b) { return a->id < b->id; });
  return units;
}

// One matching record in any entry is enough; entries without witnesses are passed over.
bool AsmUnitHasEvidence(const VerifiedProgram *entries, uint32_t unit) {
  for (const VerifiedProgram *e = entries; e != nullptr; e = e->next) {
    if (e->witnesses == nullptr) continue;
    for (const AsmInvocationEvidence *r = e->witnesses->asm_evidence; r != nullptr; r = r->next) {
      if (r->unit_id == unit) return true;
    }
  }
  return false;
}

}  // namespace

int32_t CoqEnvHasAsmUnits(SymbolEnv *env) {
  return env != nullptr && env->tables.asm_units != nullptr && env->tables.asm_units->count != 0;
}

void CoqPrintAsmLayoutCheck(const VerifiedProgram *entries, SymbolEnv *env, FILE *out) {
  if (!CoqEnvHasAsmUnits(env) || out == nullptr) return;
  // Both halves are proved by eq_refl, so the goal file compiles only if they hold by computation.
  // The bytes [1; 2] must read as 1 + 2 * 256 = 513, which is little-endian order; big-endian
  // order would give 1 * 256 + 2 = 258.
  fputs("(* Check the layout selected by the imported C heap model. *)\n"
        "Example orvo_asm_target_layout : ptr_width_Z = 64 /\\\n"
        "  n_bytes_to_Z (Vector.of_list [1; 2]) = 513 := conj eq_refl eq_refl.\n\n",
        out);
  // A unit no evidence record refers to was never reached (its statement
  // sits where no state gets): nothing of it is written, say so.
  for (AsmUnit *unit : AsmUnitsOf(env)) {
    if (AsmUnitHasEvidence(entries, unit->id)) continue;
    // The function is looked up only to name the unit in the comment; if it is not found, the name
    // is left empty.
    func_info *func = EnvFindFuncInfoById(static_cast<int32_t>(unit->function_id), env);
    const char *name = func != nullptr && func->name != nullptr ? func->name : "";
    fprintf(out, "(* %s: asm unit %u has no recorded invocation; dependencies pending. *)\n", name,
            unit->id);
  }
}

void CoqPrintProgramProofFiles(const VerifiedProgram *entries, SymbolEnv *env, FILE *goal,
                               FILE *proof_auto, FILE *proof_manual, FILE *check) {
  CoqPrintGoalHeader(env, goal);
  CoqPrintAsmLayoutCheck(entries, env, goal);
  CoqPrintSpecModules(env, goal);
  CoqPrintProofHeader(env, proof_auto, 0);
  CoqPrintProofHeader(env, proof_manual, 1);
  // The proof headers have to be out by now, since the function blocks append to the same streams
  // and Coq needs the imports first.
  CoqPrintProgramWitnesses(entries, env, goal, proof_auto, proof_manual);
  CoqPrintSpecEntailments(env, goal, proof_manual);
  // The specification derivations above record names too, so the module type has to wait for them
  // as well as for the function blocks.
  CoqPrintVCCorrectModuleType(goal);
  CoqPrintCheckFile(check, CoqEnvHasAsmUnits(env));
}
