/*
 * Writes the Coq goal, proof and check files for a set of strategy rules. The three emit functions
 * differ in how they choose the rules, folder and backup setting, but each opens three streams,
 * passes them to CoqPrintStrategyCorrectnessFiles, closes them and frees the set. The files are
 * tied together only by generated names: the definition name of a rule and the stem appear in
 * several files and must be spelled alike in each. The symbol environment supplies the extern Coq
 * items for the headers.
 */
#include "SymExec/CoqPrint/CoqStrategyFiles.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include "SymExec/CoqPrint/CoqProofFiles.h"
#include "SymExec/Paras.h"
#include "SymExec/ProofOutput.h"
#include "common/diag.h"
#include "common/memory.h"
#include "common/path.h"
#include "common/staged_output.h"
#include "semantics/env.h"
#include "semantics/renaming.h"
#include "strategy/soundness.h"
#include "strategy/strategy_lib.h"
#include "strategy/strategy_load.h"

namespace {

bool NonEmpty(const char *text) { return text != nullptr && text[0] != '\0'; }

// Accepts null, so the emit functions can close all three streams without testing which ones were
// opened.
void Finish(FILE *stream) {
  if (stream != nullptr) StagedOutputClose(stream);
}

// With logic path A.B and module m this prints "From A.B Require Import m."; with a null or empty
// path only "Require Import m." remains.
void CoqRequireLine(FILE *out, const char *module) {
  if (NonEmpty(ParasCoqLogicPath)) fprintf(out, "From %s ", ParasCoqLogicPath);
  fprintf(out, "Require Import %s.\n", module);
}

}  // namespace

void CoqPrintStrategyGoalHeader(FILE *out, SymbolEnv *env) {
  if (out == nullptr) return;
  fputs("From Nimbra.Verification Require Import StrategyPrelude.\n", out);
  EnvPrintExternCoqItems(env, out);
  fputs("Local Open Scope kyt.\n", out);
}

// Imports the goal file because the lemmas name definitions that exist only there.
void CoqPrintStrategyProofHeader(FILE *out, const char *name, SymbolEnv *env) {
  if (out == nullptr) return;
  fputs("From Nimbra.Verification Require Import StrategyPrelude.\n", out);
  CoqRequireLine(out, (std::string(name) + "_strategy_goal").c_str());
  // The program's check module includes this file beside the program's
  // proof files: definitions stay in the goal file.
  CoqPrintExternImportItems(env, out);
  fputs("Local Open Scope kyt.\n", out);
}

// The name becomes part of Coq module identifiers, so it must be valid inside one. The module type
// ascription makes Coq reject this file if an axiom of the goal file has no lemma of the same name
// and type in the proof file. An admitted lemma still satisfies its axiom.
void CoqPrintStrategyCheckFile(FILE *out, const char *name) {
  if (out == nullptr) return;
  if (NonEmpty(ParasCoqLogicPath)) fprintf(out, "From %s ", ParasCoqLogicPath);
  fprintf(out, "Require Import %s_strategy_goal %s_strategy_proof.\n\n", name, name);
  fprintf(out, "Module %s_Strategy_Correctness : %s_Strategy_Correct.\n", name, name);
  fprintf(out, "  Include %s_strategy_proof.\n", name);
  fprintf(out, "End %s_Strategy_Correctness.\n", name);
}

// Prints the proposition under the name that the lemma and the axiom later use as their type. The
// soundness record is built for this one rule and released after printing.
void CoqPrintStrategyDefinition(const StrategyLibRule *rule, FILE *out, SymbolEnv *env) {
  if (out == nullptr) return;
  std::string name = StrTake(StrategyRuleDefName(rule));
  StrategySoundness *record = buildStrategySoundnessCoq(rule, env);
  fprintf(out, "Definition %s :=\n", name.c_str());
  printStrategySoundnessCoq(out, record, rule->varTypes, env);
  fputs(".\n", out);
  finiStrategySoundness(record);
}

// The statement is just the definition's name, so the proposition is written out only in the goal
// file. Admitted lets the proof file compile before the user has replaced it.
void CoqPrintStrategyLemma(const StrategyLibRule *rule, FILE *out) {
  if (out == nullptr) return;
  std::string name = StrTake(StrategyRuleDefName(rule));
  fprintf(out, "Lemma %s_correctness : %s.\n", name.c_str(), name.c_str());
  fputs("  pre_process_default.\n", out);
  fputs("Admitted.\n", out);
}

void CoqPrintStrategyCorrectnessFiles(const StrategyLibRuleList *set, FILE *goal, FILE *proof,
                                      FILE *check, const char *name, SymbolEnv *env) {
  // The array ends with a null pointer, which stops each loop below. Only the array is freed at
  // the end; the rules are still held by the set, which the caller frees.
  const StrategyLibRule **rules = StrategyRuleSetPrintOrder(set);
  if (goal != nullptr) {
    CoqPrintStrategyGoalHeader(goal, env);
    for (const StrategyLibRule **r = rules; *r != nullptr; ++r) {
      fputs("\n", goal);
      CoqPrintStrategyDefinition(*r, goal, env);
    }
    fprintf(goal, "\nModule Type %s_Strategy_Correct.\n\n", name);
    // A second pass, since Coq needs every definition declared before an axiom can mention it.
    for (const StrategyLibRule **r = rules; *r != nullptr; ++r) {
      // A rule of a negative id has its lemma but is not demanded.
      if ((*r)->id < 0) continue;
      std::string def = StrTake(StrategyRuleDefName(*r));
      fprintf(goal, "  Axiom %s_correctness : %s.\n", def.c_str(), def.c_str());
    }
    fprintf(goal, "\nEnd %s_Strategy_Correct.\n", name);
  }
  if (proof != nullptr) {
    CoqPrintStrategyProofHeader(proof, name, env);
    for (const StrategyLibRule **r = rules; *r != nullptr; ++r) {
      fputs("\n", proof);
      CoqPrintStrategyLemma(*r, proof);
    }
  }
  CoqPrintStrategyCheckFile(check, name);
  free(rules);
}

void CoqEmitStrategySoundnessFiles(const char *folder, const char *stem, const char *sourceName,
                                   int32_t backup, SymbolEnv *env) {
  StrategyLibRuleList *set = StrategyRuleSetOfSource(sourceName, stem);
  // The folder must exist before the streams below are opened in it.
  MakeDirectories(folder);
  // The path string is a temporary that lives until the end of this statement, so its c_str()
  // pointer must not be kept for later use.
  FILE *goal = StagedOutputOpen(strategySoundnessPath(folder, stem, "_strategy_goal.v").c_str(), STAGED_REPLACE);
  FILE *proof = OpenManualProofStream(strategySoundnessPath(folder, stem, "_strategy_proof.v").c_str(), backup);
  FILE *check =
      StagedOutputOpen(strategySoundnessPath(folder, stem, "_strategy_goal_check.v").c_str(), STAGED_REPLACE);
  CoqPrintStrategyCorrectnessFiles(set, goal, proof, check, stem, env);
  Finish(goal);
  Finish(proof);
  Finish(check);
  StrategyRuleSetFree(set, 1);
}

void CoqEmitBuiltinStrategySoundness(const char *textName, const char *folder, SymbolEnv *env) {
  RequireBuiltinSoundnessName(textName, folder);
  std::string stem = StrTake(strategyFileStem(textName));
  // Flips the shared list for the duration of the printing, so items held as C, B, A come out as
  // A, B, C. The second reversal restores the order for later users of the environment; both must
  // assign the result back, because the head changes.
  if (env != nullptr) env->extern_items = ExternCoqItemListReverse(env->extern_items);
  CoqEmitStrategySoundnessFiles(folder, stem.c_str(), textName, 0, env);
  if (env != nullptr) env->extern_items = ExternCoqItemListReverse(env->extern_items);
}

// The folder is checked only after the early returns, so it may stay unset when nothing is to be
// generated. The source name selects the rules, while the stem names the files and modules.
void CoqEmitStrategyFileSoundness(const char *path, SymbolEnv *env) {
  if (!ParasStrategyGen || path == nullptr || strategyNameIsBuiltin(path)) return;
  if (strategy_folder_path == nullptr) FatalCoqError("strategy_folder_path is not set");
  std::string source = StrTake(StrategySoundnessSourceName(path));
  std::string stem = StrTake(strategyFileStem(path));
  CoqEmitStrategySoundnessFiles(strategy_folder_path, stem.c_str(), source.c_str(), ParasGenAndBackup,
                                env);
}

// Unlike CoqEmitStrategySoundnessFiles, this does not create the folder. It also frees its set
// with flag 0 instead of 1, matching the different call that built it.
void CoqEmitAllStrategySoundness(const char *folder, const char *name, SymbolEnv *env) {
  StrategyLibRuleList *set = StrategyRuleSetOfAll();
  FILE *goal = StagedOutputOpen(strategySoundnessPath(folder, name, "_strategy_goal.v").c_str(), STAGED_REPLACE);
  FILE *proof =
      OpenManualProofStream(strategySoundnessPath(folder, name, "_strategy_proof.v").c_str(), ParasGenAndBackup);
  FILE *check =
      StagedOutputOpen(strategySoundnessPath(folder, name, "_strategy_goal_check.v").c_str(), STAGED_REPLACE);
  CoqPrintStrategyCorrectnessFiles(set, goal, proof, check, name, env);
  Finish(goal);
  Finish(proof);
  Finish(check);
  StrategyRuleSetFree(set, 0);
}

void CoqStrategySoundnessInstall() { setBuiltinStrategySoundnessWriter(CoqEmitBuiltinStrategySoundness); }
