// The loading commands of tool_strategy:
//
//   tool_strategy builtin [--export DIR]
//       in a fresh built-in environment, the fixed texts and the generated
//       texts of all ten array element types; per text, in load order:
//         text NAME COUNT
//         <two blanks>SCOPE(LEVEL): ID ...   (scopes in registry order,
//                                             levels rising, ids in
//                                             insertion order)
//   tool_strategy load-strategy [--no-builtins] [OPTION]... PATH...
//       the fixed texts (unless --no-builtins), then each PATH through
//       loadStrategyFile; then "loaded ENTRY" per entry of the loaded list
//       and "rules N" (compiled records in the library)
//   tool_strategy file-list [OPTION]...
//       initStrategyIncludePaths, loadDSLFileListIncludePaths and
//       loadDSLFileList, as the dispatcher calls them at the first function
//       definition; then "loaded ENTRY", "include PATH", "setting NAME =
//       VALUE" (newest first) and "rules N"
//
// OPTION is any verifier option of the logic, output, strategy, execution,
// diagnostics and assertion-format groups (-slp, --strategy-file, ...), or
// --verbose (the verbose trace) or --Json-output (JSON output: standard
// output then holds only the verification report, printed at the end).
// Rules compile against the built-in environment. Fatal errors take the
// standard path (message, status 1); a usage error exits with 2.
#pragma once

#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "SymExec/Cli.h"
#include "SymExec/Paras.h"
#include "SymExec/VerifyReport.h"
#include "assertions/mapping.h"
#include "common/diag.h"
#include "common/list.h"
#include "common/trace.h"
#include "semantics/env.h"
#include "semantics/prelude.h"
#include "strategy/strategy_lib.h"
#include "strategy/strategy_load.h"

namespace strategy_tool_load {

inline std::vector<std::string> &Paths() {
  static std::vector<std::string> paths;
  return paths;
}

inline int32_t &NoBuiltins() {
  static int32_t flag = 0;
  return flag;
}

inline int TakePath(const CliOption *, const char *value, const char *, char **) {
  Paths().push_back(value);
  return 1;
}

// Parses the verifier options of argv (argv[-1], the command name, stands as
// the program name) and checks them. Positional arguments are collected.
inline void ParseOptions(int argc, char **argv, bool noBuiltinsOption) {
  if (ParasStrategyFolderLogicPaths == nullptr) ParasStrategyFolderLogicPaths = charMappingNew(1);
  if (ParasStrategyFolders == nullptr) ParasStrategyFolders = StringListNew();
  CliOption own[4];
  CliFlagOption(&own[0], "--Json-output", &JsonOutput, 1, nullptr);
  CliFlagOption(&own[1], "--verbose", &ExecInfoOutput, 1, nullptr);
  CliCustomOption(&own[2], nullptr, CLI_MATCH_POSITIONAL, TakePath, nullptr);
  CliFlagOption(&own[3], "--no-builtins", &NoBuiltins(), 1, nullptr);
  CliOptionTable table;
  CliOptionTableInit(&table);
  CliOptionsAppend(&table, CLI_CATEGORY_GENERAL, own, noBuiltinsOption ? 4 : 3);
  ParasAddOutputOptions(&table);
  ParasAddLogicOptions(&table);
  ParasAddStrategyOptions(&table);
  ParasAddExecutionOptions(&table);
  ParasAddDiagnosticsOptions(&table);
  ParasAddAssertionFormatOptions(&table);
  CliParse(argc + 1, argv - 1, "Loads strategy files and prints what the library holds.", &table);
  CliOptionTableFree(&table);
  ParasCheckOptions();
}

inline int32_t RuleCount(const char *file) {
  int32_t count = 0;
  for (const StrategyLibNode *scope = StrategyLibScopes; scope != nullptr; scope = scope->next) {
    for (int32_t level = 0; level < kStrategyLibLevels; ++level) {
      for (const StrategyLibRuleNode *n = scope->buckets[level].head; n != nullptr; n = n->next) {
        if (file == nullptr || strcmp(n->rule->file, file) == 0) ++count;
      }
    }
  }
  return count;
}

// "loaded ENTRY" lines and "rules N", or, in JSON output, only the report.
inline void PrintLoaded(const std::function<void()> &between) {
  if (JsonOutput) {
    VerifyReportPrintJson(VerifyReportCurrent());
    return;
  }
  for (const StringListNode *n = LoadedStrategyFiles != nullptr ? LoadedStrategyFiles->head : nullptr;
       n != nullptr; n = n->next) {
    printf("loaded %s\n", n->str);
  }
  between();
  printf("rules %d\n", RuleCount(nullptr));
}

inline void Finish(SymbolEnv *env) {
  freeStrategyLib();
  StrategyLoadReset();
  EnvFree(env);
  ParasReset();
  Paths().clear();
}

inline int Builtin(int argc, char **argv) {
  // builtin [--export DIR]: with a folder, every text is also written there
  // as a snapshot while it loads.
  if (argc == 2 && strcmp(argv[0], "--export") == 0) {
    setStrategyExportFolders(argv[1], nullptr);
  } else if (argc != 0) {
    return -1;
  }
  SymbolEnv env;
  EnvInitBuiltin(&env);
  loadBuiltinStrategies(&env);
  loadAllArrayStrategies(&env);
  for (const StringListNode *n = LoadedStrategyFiles != nullptr ? LoadedStrategyFiles->head : nullptr;
       n != nullptr; n = n->next) {
    printf("text %s %d\n", n->str, RuleCount(n->str));
    for (const StrategyLibNode *scope = StrategyLibScopes; scope != nullptr; scope = scope->next) {
      for (int32_t level = 0; level < kStrategyLibLevels; ++level) {
        std::string ids;
        for (const StrategyLibRuleNode *r = scope->buckets[level].head; r != nullptr; r = r->next) {
          if (strcmp(r->rule->file, n->str) == 0) ids += " " + std::to_string(r->rule->id);
        }
        if (!ids.empty()) printf("  %s(%d):%s\n", scope->name, level, ids.c_str());
      }
    }
  }
  freeStrategyLib();
  StrategyLoadReset();
  EnvFree(&env);
  return 0;
}

inline int LoadStrategy(int argc, char **argv) {
  ParseOptions(argc, argv, true);
  if (Paths().empty()) return -1;
  SymbolEnv env;
  EnvInitBuiltin(&env);
  if (!NoBuiltins()) loadBuiltinStrategies(&env);
  for (const std::string &path : Paths()) loadStrategyFile(path.c_str(), &env);
  PrintLoaded([] {});
  Finish(&env);
  return 0;
}

inline int FileList(int argc, char **argv) {
  ParseOptions(argc, argv, false);
  if (!Paths().empty()) return -1;
  SymbolEnv env;
  EnvInitBuiltin(&env);
  initStrategyIncludePaths();
  loadDSLFileListIncludePaths();
  loadDSLFileList(&env);
  PrintLoaded([] {
    const StringList *includes = getStrategyIncludePaths();
    for (const StringListNode *n = includes != nullptr ? includes->head : nullptr; n != nullptr;
         n = n->next) {
      printf("include %s\n", n->str);
    }
    for (const StrategySetting *s = StrategySettings; s != nullptr; s = s->next) {
      printf("setting %s = %s\n", s->name, s->value);
    }
  });
  Finish(&env);
  return 0;
}

}  // namespace strategy_tool_load
