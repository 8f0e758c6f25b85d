// The `record` command of tool_strategy:
//
//   tool_strategy record --c FILE.c [--arch 32|64] [--verbose]
//                        [--export-record-strategy-dir DIR] [STRUCT]...
//
// The C file is read as `solve` reads it. For each named struct (by tag or by
// base name; every defined struct of the file, in id order, when none is
// named) it prints
//
//   struct NAME                  (NAME the base name)
//   <the generated text>         or "skipped: REASON" when the text cannot load
//   text TEXTNAME                (each text the load added to the loaded list)
//   scope SCOPE RULES            (per scope, the rules whose origin is the struct)
//
// after running loadRecordStrategies on it. With a folder, every printed
// struct counts as used, exportRecordStrategies runs last and
// "Successfully exported record strategies to %s" follows when it wrote
// something. --verbose turns the trace on. Usage errors exit with 2.
#pragma once

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "SymExec/Paras.h"
#include "SymExec/SymExec/LocalList.h"
#include "assertions/record_names.h"
#include "common/hashmap.h"
#include "common/list.h"
#include "common/trace.h"
#include "semantics/env.h"
#include "semantics/pipeline.h"
#include "strategy/record_strategy.h"
#include "strategy/strategy_lib.h"
#include "strategy/strategy_load.h"
#include "tests/strategy/tool_strategy_unify.h"

namespace strategy_tool_record {

inline int Usage() {
  fprintf(stderr,
          "usage: tool_strategy record --c FILE.c [--arch 32|64] [--verbose] "
          "[--export-record-strategy-dir DIR] [STRUCT]...\n");
  return 2;
}

inline std::string BaseName(const RecordInfo *record, SymbolEnv *env) {
  char *name = RecordNameOf(record, env);
  std::string out = name;
  free(name);
  return out;
}

inline std::vector<RecordInfo *> DefinedStructs(SymbolEnv *env) {
  std::vector<RecordInfo *> records;
  for (const HashMapEntry *e = env->tables.structs != nullptr ? env->tables.structs->newest : nullptr;
       e != nullptr; e = e->older) {
    RecordInfo *record = static_cast<RecordInfo *>(e->value);
    if (record->defined && !record->is_union) records.push_back(record);
  }
  std::sort(records.begin(), records.end(),
            [](const RecordInfo *a, const RecordInfo *b) { return a->id < b->id; });
  return records;
}

inline size_t LoadedCount() {
  size_t n = 0;
  for (const StringListNode *s = LoadedStrategyFiles != nullptr ? LoadedStrategyFiles->head : nullptr;
       s != nullptr; s = s->next) {
    ++n;
  }
  return n;
}

inline void Show(RecordInfo *record, SymbolEnv *env) {
  printf("struct %s\n", BaseName(record, env).c_str());
  fflush(stdout);
  if (char *reason = recordStrategySkipReason(record, env)) {
    printf("skipped: %s\n", reason);
    free(reason);
  } else {
    char *text = generateRecordStrategyText(record, env);
    fputs(text, stdout);
    free(text);
  }
  fflush(stdout);
  size_t before = LoadedCount();
  loadRecordStrategies(record, env);
  fflush(stderr);
  size_t at = 0;
  for (const StringListNode *s = LoadedStrategyFiles != nullptr ? LoadedStrategyFiles->head : nullptr;
       s != nullptr; s = s->next, ++at) {
    if (at >= before) printf("text %s\n", s->str);
  }
  for (const StrategyLibNode *scope = StrategyLibScopes; scope != nullptr; scope = scope->next) {
    int rules = 0;
    for (int32_t level = 0; level < kStrategyLibLevels; ++level) {
      for (const StrategyLibRuleNode *n = scope->buckets[level].head; n != nullptr; n = n->next) {
        rules += n->rule->recordOrigin == record;
      }
    }
    if (rules != 0) printf("scope %s %d\n", scope->name, rules);
  }
  fflush(stdout);
}

}  // namespace strategy_tool_record

// argv[0] is the first argument after the word "record".
inline int StrategyToolRecord(int argc, char **argv) {
  using namespace strategy_tool_record;
  const char *file = nullptr;
  const char *folder = nullptr;
  std::vector<std::string> names;
  for (int i = 0; i < argc; i++) {
    if (strcmp(argv[i], "--c") == 0 && i + 1 < argc) {
      file = argv[++i];
    } else if (strcmp(argv[i], "--export-record-strategy-dir") == 0 && i + 1 < argc) {
      folder = argv[++i];
    } else if (strcmp(argv[i], "--verbose") == 0) {
      ExecInfoOutput = 1;
    } else if (strcmp(argv[i], "--arch") == 0 && i + 1 < argc &&
               (strcmp(argv[i + 1], "32") == 0 || strcmp(argv[i + 1], "64") == 0)) {
      ParasArch = atoi(argv[++i]);
    } else if (strncmp(argv[i], "--", 2) == 0) {
      return Usage();
    } else {
      names.emplace_back(argv[i]);
    }
  }
  if (file == nullptr) return Usage();
  ParasSyntaxOnly = 1;
  InstallLocalListCallbacks();
  SymbolEnv env{};
  SemanticCheckFile(file, &env, strategy_tool_unify::OnItem);
  // Strategy errors name the current location; the C file's end is none.
  SetCurrentFileName(nullptr);
  CurrentLine = 0;

  std::vector<RecordInfo *> all = DefinedStructs(&env);
  std::vector<RecordInfo *> chosen;
  if (names.empty()) chosen = all;
  int status = 0;
  for (const std::string &name : names) {
    RecordInfo *found = nullptr;
    for (RecordInfo *record : all) {
      if ((record->name != nullptr && name == record->name) || name == BaseName(record, &env)) found = record;
    }
    if (found == nullptr) {
      fprintf(stderr, "tool_strategy record: no defined struct %s\n", name.c_str());
      status = 2;
      continue;
    }
    chosen.push_back(found);
  }
  if (status == 0) {
    for (RecordInfo *record : chosen) Show(record, &env);
    if (folder != nullptr) {
      ParasExportRecordStrategyDir = folder;
      for (RecordInfo *record : chosen) RecordMarkUsed(record);
      if (exportRecordStrategies(&env)) printf("Successfully exported record strategies to %s\n", folder);
      ParasExportRecordStrategyDir = nullptr;
    }
  }
  strategy_tool_unify::SpecifiedFunctions().clear();
  freeStrategyLib();
  EnvFree(&env);
  return status;
}
