/*
 * Writes the Lean soundness files of strategy rules: the goal definitions, the theorems to prove
 * and the check that joins them. The two emit functions choose a rule set, open the three streams
 * and pass them to LeanPrintStrategyCorrectnessFiles, which fixes one rule order and runs a writer
 * per stream that is open. The three texts refer to each other by module name and by the rule's
 * definition name, so those spellings must agree in all writers. Goal and check files are replaced
 * on each run, while the proof file goes through its own opener, which may refuse.
 */
#include "leanprint/LeanStrategyFiles.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include "SymExec/Paras.h"
#include "SymExec/ProofOutput.h"
#include "SymExec/SymExec/WitnessDef/VCPrintAux.h"
#include "common/diag.h"
#include "common/memory.h"
#include "strategy/strategy_load.h"
#include "common/path.h"
#include "common/staged_output.h"
#include "leanprint/LeanFiles.h"
#include "leanprint/LeanNames.h"
#include "leanprint/LeanTerms.h"
#include "semantics/env.h"
#include "strategy/pattern_print.h"
#include "strategy/soundness.h"
#include "strategy/strategy_lib.h"

namespace {

// Q.NAME_SUFFIX, or NAME_SUFFIX without an import prefix.
std::string ModuleName(const char *name, const char *suffix) {
  // With the logic path "A.B", the name "sll" and the suffix "_strategy_goal" give
  // "A.B.sll_strategy_goal"; with a null or empty path the prefix and its dot are left out. The
  // result serves as module name and as namespace.
  std::string module = std::string(name) + suffix;
  if (ParasLeanLogicPath != nullptr && ParasLeanLogicPath[0] != '\0') {
    return std::string(ParasLeanLogicPath) + "." + module;
  }
  return module;
}

bool IsLeanImport(const char *text) {
  if (text == nullptr) return false;
  while (*text == ' ' || *text == '\t') ++text;
  // The trailing space is part of the test, so a word that merely starts with "import" does not
  // count.
  return strncmp(text, "import ", 7) == 0;
}

// Writes the user's Lean items of one sort, in list order. PrintGoal calls it twice, because Lean
// accepts imports just at the head of a file, while the other items must come after the namespace
// and the opens.
void PrintLeanItems(FILE *out, SymbolEnv *env, bool imports) {
  for (const ExternCoqItem *item = env != nullptr ? env->extern_items : nullptr; item != nullptr;
       item = item->next) {
    if (item->kind == EXTERN_IMPORT_LEAN && IsLeanImport(item->text) == imports) {
      fprintf(out, "%s\n", item->text);
    }
  }
}

// Accepts null, since the proof stream may not have been opened.
void Finish(FILE *stream) {
  if (stream != nullptr) StagedOutputClose(stream);
}

// The rule array ends with a null entry, which all three writers use as their stop. The instance
// fixes CRules to naive_C_Rules and must precede the definitions that depend on it.
void PrintGoal(FILE *out, const StrategyLibRule *const *rules, const char *name, SymbolEnv *env) {
  std::string g = ModuleName(name, "_strategy_goal");
  fputs("import Nimbra.SL.LeanPrinterPrelude\n", out);
  PrintLeanItems(out, env, true);
  fputs("\n", out);
  fputs("set_option maxHeartbeats 2000000\nset_option maxRecDepth 4000\n"
        "set_option linter.unusedVariables false\n\n",
        out);
  fprintf(out, "namespace %s\n\n", g.c_str());
  LeanPrintStrategyOpens(out);
  PrintLeanItems(out, env, false);
  fputs("\n", out);
  fprintf(out, "local instance %sStrategyGoalKytContext : KytContext := { CRules := naive_C_Rules }\n\n",
          name);
  LeanPrintArrayAbbrevs(out, "naive_C_Rules");
  for (const StrategyLibRule *const *r = rules; *r != nullptr; ++r) {
    std::string def = StrTake(StrategyRuleDefName(*r));
    // The soundness record is built for one rule, printed and released before the next rule.
    StrategySoundness *record = buildStrategySoundness(*r, env);
    fprintf(out, "\nnoncomputable def %s : Prop :=\n", def.c_str());
    printStrategySoundnessLean(out, record, (*r)->varTypes, env);
    fputs("\n", out);
    finiStrategySoundness(record);
  }
  // One field per rule, typed by that rule's definition. PrintCheck fills these same field names,
  // so a change of the "_correctness" suffix must be made in all three writers.
  fprintf(out, "\nstructure %s_Strategy_Correct : Type where\n", name);
  for (const StrategyLibRule *const *r = rules; *r != nullptr; ++r) {
    std::string def = StrTake(StrategyRuleDefName(*r));
    fprintf(out, "  %s_correctness : %s\n", def.c_str(), def.c_str());
  }
  fprintf(out, "\nend %s\n", g.c_str());
}

// Each theorem states a goal definition by its full name and leaves sorry as the proof. The
// instance is declared again because the one in the goal file is local to it.
void PrintProof(FILE *out, const StrategyLibRule *const *rules, const char *name) {
  std::string g = ModuleName(name, "_strategy_goal");
  std::string b = ModuleName(name, "_strategy_proof");
  fprintf(out, "import %s\n\n", g.c_str());
  fputs("set_option linter.unusedVariables false\n\n", out);
  fprintf(out, "namespace %s\n\n", b.c_str());
  LeanPrintStrategyOpens(out);
  fprintf(out, "local instance %sStrategyProofKytContext : KytContext := { CRules := naive_C_Rules }\n\n",
          name);
  for (const StrategyLibRule *const *r = rules; *r != nullptr; ++r) {
    std::string def = StrTake(StrategyRuleDefName(*r));
    fprintf(out, "\ntheorem %s_correctness : %s.%s := by\n  sorry\n", def.c_str(), g.c_str(), def.c_str());
  }
  fprintf(out, "\nend %s\n", b.c_str());
}

void PrintCheck(FILE *out, const StrategyLibRule *const *rules, const char *name) {
  std::string g = ModuleName(name, "_strategy_goal");
  std::string b = ModuleName(name, "_strategy_proof");
  std::string c = ModuleName(name, "_strategy_goal_check");
  // Importing the proof module is enough: Lean imports are transitive, so the goal module's
  // structure is visible as well.
  fprintf(out, "import %s\n\n", b.c_str());
  fprintf(out, "namespace %s\n\n", c.c_str());
  // Lean accepts this value when there is a theorem of the right type for each field, which ties
  // the proof file to the goal file.
  fprintf(out, "def %s_Strategy_Correctness : %s.%s_Strategy_Correct where\n", name, g.c_str(), name);
  for (const StrategyLibRule *const *r = rules; *r != nullptr; ++r) {
    std::string def = StrTake(StrategyRuleDefName(*r));
    fprintf(out, "  %s_correctness := %s.%s_correctness\n", def.c_str(), b.c_str(), def.c_str());
  }
  fprintf(out, "\nend %s\n", c.c_str());
}

}  // namespace

void LeanPrintStrategyOpens(FILE *out) {
  if (out == nullptr) return;
  fputs("open Zentrix\n"
        "open Nimbra.SL.CNotation\n"
        "open Nimbra.SL.CommonAssertion\n"
        "open Nimbra.SL.CommonAssertion.DerivedPredSig\n"
        "open Nimbra.SL.CommonAssertion.SeparationLogicSig\n"
        "open Nimbra.SL.IntLib\n"
        "open Nimbra.SL.SeparationLogic\n"
        "open scoped Nimbra.SL.KYT\n\n",
        out);
}

void LeanPrintStrategyCorrectnessFiles(const StrategyLibRuleList *set, FILE *goal, FILE *proof,
                                       FILE *check, const char *name, SymbolEnv *env) {
  // The pattern printers take their Lean spellings from this table, so it is installed before a
  // goal is printed.
  LeanStrategyNamesInstall();
  // The order is computed once and shared, so rules appear in the same sequence in all three
  // files. Freeing the array at the end leaves the set to the caller.
  const StrategyLibRule **rules = StrategyRuleSetPrintOrder(set);
  if (goal != nullptr) PrintGoal(goal, rules, name, env);
  if (proof != nullptr) PrintProof(proof, rules, name);
  if (check != nullptr) PrintCheck(check, rules, name);
  free(rules);
}

void LeanEmitStrategyFileSoundness(const char *path, SymbolEnv *env) {
  if (!ParasStrategyGen) {
    printf("strategy soundness not generated\n");
    return;
  }
  if (path == nullptr || strategyNameIsBuiltin(path)) return;
  std::string source = StrTake(StrategySoundnessSourceName(path));
  std::string stem = StrTake(strategyFileStem(path));
  StrategyLibRuleList *set = StrategyRuleSetOfSource(source.c_str(), stem.c_str());
  // The folder is checked before a stream is opened, so a missing setting ends the run without
  // touching the output.
  if (strategy_folder_path == nullptr) {
    StrategyRuleSetFree(set, 1);
    FatalCoqError("strategy_folder_path is not set");
  }
  const char *folder = strategy_folder_path;
  MakeDirectories(folder);
  FILE *goal = StagedOutputOpen(strategySoundnessPath(folder, stem.c_str(), "_strategy_goal.lean").c_str(), STAGED_REPLACE);
  FILE *check =
      StagedOutputOpen(strategySoundnessPath(folder, stem.c_str(), "_strategy_goal_check.lean").c_str(), STAGED_REPLACE);
  std::string proof_path = strategySoundnessPath(folder, stem.c_str(), "_strategy_proof.lean");
  // Without the backup switch, an existing proof file makes this return null. The user's proofs
  // then stay as they are, a warning is given, and the goal and check files are still written.
  FILE *proof = LeanOpenManualProofStream(proof_path.c_str(), ParasGenAndBackup);
  if (proof == nullptr) {
    ProofOutputWarning(proof_path.c_str(),
                       ParasGenAndBackup ? "manual proof file not updated. file open failed"
                                         : "manual proof file not updated. file open failed or file "
                                           "already exists.");
  }
  LeanPrintStrategyCorrectnessFiles(set, goal, proof, check, stem.c_str(), env);
  Finish(goal);
  Finish(check);
  Finish(proof);
  StrategyRuleSetFree(set, 1);
}

void LeanEmitAllStrategySoundness(const char *folder, const char *name, SymbolEnv *env) {
  StrategyLibRuleList *set = StrategyRuleSetOfAll();
  FILE *goal = StagedOutputOpen(strategySoundnessPath(folder, name, "_strategy_goal.lean").c_str(), STAGED_REPLACE);
  FILE *check = StagedOutputOpen(strategySoundnessPath(folder, name, "_strategy_goal_check.lean").c_str(), STAGED_REPLACE);
  // A null proof stream is passed on without a warning here; the writer and Finish both skip it.
  FILE *proof = LeanOpenManualProofStream(strategySoundnessPath(folder, name, "_strategy_proof.lean").c_str(),
                                          ParasGenAndBackup);
  LeanPrintStrategyCorrectnessFiles(set, goal, proof, check, name, env);
  Finish(goal);
  Finish(check);
  Finish(proof);
  StrategyRuleSetFree(set, 0);
}

void LeanStrategyNamesInstall() {
  // Static storage keeps the table valid after this function returns, since its address is handed
  // over.
  static const StrategyLeanNames kNames = {LeanFunctionName, LeanTypeName, LeanStringLiteral,
                                           IsQualifiedIdent};
  StrategySetLeanNames(&kNames);
}
