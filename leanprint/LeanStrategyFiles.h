// Lean soundness files of strategy rules: a goal file with one definition
// per rule and a structure collecting them, a proof file with one theorem per
// definition for the user to prove, and a check file that builds the
// structure from the proofs.
//
// Rules print in level order, a rule at several priorities once; null
// streams are skipped. The pattern printers of the strategy layer take the
// Lean spelling of names from LeanStrategyNamesInstall, which the writers
// below call themselves.
#pragma once

#include <cstdio>

struct StrategyLibRuleList;
struct SymbolEnv;

// A user strategy file's trio in strategy_folder_path. With the strategy
// soundness switch off it prints "strategy soundness not generated"; a
// built-in text's path is skipped silently.
void LeanEmitStrategyFileSoundness(const char *path, SymbolEnv *env);
// Every loaded rule under their own file names, into an existing folder.
void LeanEmitAllStrategySoundness(const char *folder, const char *name, SymbolEnv *env);
void LeanPrintStrategyCorrectnessFiles(const StrategyLibRuleList *set, FILE *goal, FILE *proof,
                                       FILE *check, const char *name, SymbolEnv *env);
void LeanPrintStrategyOpens(FILE *out);

// Hands the Lean name helpers to the strategy layer's pattern printers.
void LeanStrategyNamesInstall();
