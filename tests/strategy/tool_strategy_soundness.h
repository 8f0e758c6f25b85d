// The `soundness` command of tool_strategy:
//
//   tool_strategy soundness [--c FILE.c] [--text NAME]... [OPTION]... [FILE]...
//
// with the options --builtin-dir DIR, --export-dir DIR, --files DIR,
// --coq-path P, --lean-path Q and --backup.
//
// Loads the built-in or generated texts named by --text (loadStrategyText,
// after setStrategyExportFolders(export dir, builtin dir)) and the strategy
// files (loadStrategyFile), in the environment of FILE.c (syntax-only) or the
// built-in one. Then, for every loaded text and file in the order given, and
// for each of its rules in level order (a rule at several priorities once):
//
//   == DEFNAME (level L)
//   -- coq
//   the Coq statement
//   -- lean
//   the Lean statement
//
// With --files DIR the strategy soundness switch is on, strategy_folder_path
// is DIR, and each FILE gets its Coq and Lean soundness files there
// (CoqEmitStrategyFileSoundness, LeanEmitStrategyFileSoundness) before the
// statements are printed. --coq-path and --lean-path set the Coq logical path
// and the Lean import prefix, --backup the backup switch.
// A usage error exits with 2; fatal errors take the standard path.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "SymExec/CoqPrint/CoqStrategyFiles.h"
#include "SymExec/Paras.h"
#include "common/diag.h"
#include "common/path.h"
#include "common/trace.h"
#include "leanprint/LeanStrategyFiles.h"
#include "semantics/env.h"
#include "semantics/pipeline.h"
#include "semantics/prelude.h"
#include "strategy/soundness.h"
#include "strategy/strategy_lib.h"
#include "strategy/strategy_load.h"

namespace strategy_tool_soundness {

inline std::string Own(char *text) {
  std::string out = text != nullptr ? text : "";
  free(text);
  return out;
}

inline void PrintStatements(const char *source, const char *stem, SymbolEnv *env) {
  StrategyLibRuleList *set = StrategyRuleSetOfSource(source, stem);
  const StrategyLibRule **rules = StrategyRuleSetPrintOrder(set);
  for (const StrategyLibRule **r = rules; *r != nullptr; ++r) {
    printf("== %s (level %d)\n-- coq\n", Own(StrategyRuleDefName(*r)).c_str(), (*r)->level);
    StrategySoundness *coq = buildStrategySoundnessCoq(*r, env);
    printStrategySoundnessCoq(stdout, coq, (*r)->varTypes, env);
    finiStrategySoundness(coq);
    printf("\n-- lean\n");
    StrategySoundness *lean = buildStrategySoundness(*r, env);
    printStrategySoundnessLean(stdout, lean, (*r)->varTypes, env);
    finiStrategySoundness(lean);
    printf("\n");
  }
  free(rules);
  StrategyRuleSetFree(set, 1);
}

}  // namespace strategy_tool_soundness

inline int StrategyToolSoundness(int argc, char **argv) {
  using namespace strategy_tool_soundness;
  const char *cFile = nullptr;
  const char *builtinDir = nullptr;
  const char *exportDir = nullptr;
  const char *filesDir = nullptr;
  std::vector<const char *> texts;
  std::vector<const char *> files;
  for (int i = 0; i < argc; ++i) {
    auto value = [&](const char **slot) {
      if (i + 1 >= argc) return false;
      *slot = argv[++i];
      return true;
    };
    bool ok = true;
    if (strcmp(argv[i], "--c") == 0) {
      ok = value(&cFile);
    } else if (strcmp(argv[i], "--text") == 0) {
      const char *name = nullptr;
      ok = value(&name);
      if (ok) texts.push_back(name);
    } else if (strcmp(argv[i], "--builtin-dir") == 0) {
      ok = value(&builtinDir);
    } else if (strcmp(argv[i], "--export-dir") == 0) {
      ok = value(&exportDir);
    } else if (strcmp(argv[i], "--files") == 0) {
      ok = value(&filesDir);
    } else if (strcmp(argv[i], "--coq-path") == 0) {
      ok = value(&ParasCoqLogicPath);
    } else if (strcmp(argv[i], "--lean-path") == 0) {
      ok = value(&ParasLeanLogicPath);
    } else if (strcmp(argv[i], "--backup") == 0) {
      ParasGenAndBackup = 1;
    } else if (strncmp(argv[i], "--", 2) == 0) {
      ok = false;
    } else {
      files.push_back(argv[i]);
    }
    if (!ok) return -1;
  }
  if (texts.empty() && files.empty()) return -1;
  CoqStrategySoundnessInstall();
  LeanStrategyNamesInstall();
  SymbolEnv env;
  if (cFile != nullptr) {
    ParasSyntaxOnly = 1;
    SemanticCheckFile(cFile, &env);
    SetCurrentFileName(nullptr);
    CurrentLine = 0;
  } else {
    EnvInitBuiltin(&env);
  }
  setStrategyExportFolders(exportDir, builtinDir);
  for (const char *name : texts) {
    const char *text = builtinStrategyTextOfName(name);
    if (text == nullptr) {
      fprintf(stderr, "tool_strategy soundness: no built-in text %s\n", name);
      EnvFree(&env);
      return 2;
    }
    loadStrategyText(name, text, &env, nullptr);
  }
  for (const char *path : files) loadStrategyFile(path, &env);
  if (filesDir != nullptr) {
    ParasStrategyGen = 1;
    strategy_folder_path = filesDir;
    for (const char *path : files) {
      CoqEmitStrategyFileSoundness(path, &env);
      LeanEmitStrategyFileSoundness(path, &env);
    }
  }
  for (const char *name : texts) PrintStatements(name, Own(strategyFileStem(name)).c_str(), &env);
  for (const char *path : files) {
    std::string source = Own(StrategySoundnessSourceName(path));
    PrintStatements(source.c_str(), Own(strategyFileStem(path)).c_str(), &env);
  }
  setStrategyExportFolders(nullptr, nullptr);
  StrategyLoadReset();
  freeStrategyLib();
  EnvFree(&env);
  return 0;
}
