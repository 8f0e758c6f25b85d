// Coq soundness files of strategy rules: a goal file with one definition per
// rule stating its soundness and a module type collecting them as axioms, a
// proof file with one admitted lemma per definition for the user to prove,
// and a check file that includes the proofs into the module type.
//
// A rule set is a set of 200 buckets (strategy/soundness.h); rules print in
// level order, a rule at several priorities once. Null streams are skipped.
// The loader reaches CoqEmitBuiltinStrategySoundness through the writer that
// CoqStrategySoundnessInstall installs.
#pragma once

#include <cstdint>
#include <cstdio>

struct StrategyLibRule;
struct StrategyLibRuleList;
struct SymbolEnv;

// For a loaded built-in or generated text: the files named after the text's
// stem, with the Extern Coq items oldest first.
void CoqEmitBuiltinStrategySoundness(const char *textName, const char *folder, SymbolEnv *env);
// The rules whose file name is sourceName, renamed to stem, into
// FOLDER/STEM_strategy_goal.v, _strategy_proof.v and _strategy_goal_check.v.
// The proof file follows the manual-proof rules (an existing one stays
// unless backup or the template switch is given).
void CoqEmitStrategySoundnessFiles(const char *folder, const char *stem, const char *sourceName,
                                   int32_t backup, SymbolEnv *env);
// A user strategy file's trio in strategy_folder_path; nothing when the
// strategy soundness switch is off or the path is a built-in text's.
void CoqEmitStrategyFileSoundness(const char *path, SymbolEnv *env);
// Every loaded rule under their own file names, into an existing folder.
void CoqEmitAllStrategySoundness(const char *folder, const char *name, SymbolEnv *env);

void CoqPrintStrategyCorrectnessFiles(const StrategyLibRuleList *set, FILE *goal, FILE *proof,
                                      FILE *check, const char *name, SymbolEnv *env);
void CoqPrintStrategyGoalHeader(FILE *out, SymbolEnv *env);
void CoqPrintStrategyProofHeader(FILE *out, const char *name, SymbolEnv *env);
void CoqPrintStrategyCheckFile(FILE *out, const char *name);
void CoqPrintStrategyDefinition(const StrategyLibRule *rule, FILE *out, SymbolEnv *env);
void CoqPrintStrategyLemma(const StrategyLibRule *rule, FILE *out);

// Installs CoqEmitBuiltinStrategySoundness as the loader's soundness writer.
void CoqStrategySoundnessInstall();
