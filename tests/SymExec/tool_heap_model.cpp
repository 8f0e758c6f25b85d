// Runs the semantic checks over a file, sets the record marks the options
// name, and prints the Coq heap-model file of the program:
//
//   tool_heap_model [--arch 32|64] [--no-CRules] [--values TAG]... [--arrays TAG]...
//                   [--composites] [--out FILE] file
//
// --values TAG marks the struct or union TAG as used by value, --arrays TAG as
// stored in arrays (which implies by value); marks the annotations set stay.
// The heap-model file goes to stdout (or FILE); a program that needs none
// prints "no heap-model file" (and writes no FILE). --composites appends the
// composite definitions of all records.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "SymExec/CoqPrint/CoqHeapModel.h"
#include "assertions/record_names.h"
#include "common/diag.h"
#include "common/hashmap.h"
#include "common/settings.h"
#include "frontend/include.h"
#include "frontend/partial_program.h"
#include "semantics/env.h"
#include "semantics/pipeline.h"

namespace {

void OnItemQuiet(PartialProgram *item, SymbolEnv *env) {
  SemanticProcessItem(item, OnItemQuiet, env);
  PartialProgramFree(item);
}

RecordInfo *FindRecord(SymbolEnv *env, const char *tag) {
  for (const HashMap *table : {env->tables.structs, env->tables.unions}) {
    for (const HashMapEntry *e = table != nullptr ? table->newest : nullptr; e != nullptr;
         e = e->older) {
      RecordInfo *record = static_cast<RecordInfo *>(e->value);
      if (record->name != nullptr && strcmp(record->name, tag) == 0) return record;
    }
  }
  fprintf(stderr, "tool_heap_model: no struct or union %s\n", tag);
  exit(2);
}

}  // namespace

int main(int argc, char **argv) {
  const char *marks[64];
  bool arrays[64];
  int mark_count = 0;
  bool composites = false;
  const char *out_path = nullptr;
  ParasSyntaxOnly = 1;
  int i = 1;
  for (; i < argc && strncmp(argv[i], "--", 2) == 0; i++) {
    if (strcmp(argv[i], "--no-CRules") == 0) {
      ParasNoCRules = 1;
    } else if (strcmp(argv[i], "--arch") == 0 && i + 1 < argc &&
               (strcmp(argv[i + 1], "32") == 0 || strcmp(argv[i + 1], "64") == 0)) {
      ParasArch = atoi(argv[++i]);
    } else if ((strcmp(argv[i], "--values") == 0 || strcmp(argv[i], "--arrays") == 0) &&
               i + 1 < argc && mark_count < 64) {
      arrays[mark_count] = strcmp(argv[i], "--arrays") == 0;
      marks[mark_count++] = argv[++i];
    } else if (strcmp(argv[i], "--composites") == 0) {
      composites = true;
    } else if (strcmp(argv[i], "--out") == 0 && i + 1 < argc) {
      out_path = argv[++i];
    } else {
      i = argc;
    }
  }
  if (i + 1 != argc) {
    fprintf(stderr,
            "usage: tool_heap_model [--arch 32|64] [--no-CRules] [--values TAG]... "
            "[--arrays TAG]... [--composites] [--out FILE] file\n");
    return 2;
  }
  const char *file = argv[i];
  SetCurrentInputPath(file);
  SymbolEnv env{};
  SemanticCheckFile(file, &env, OnItemQuiet);
  for (int m = 0; m < mark_count; m++) {
    RecordInfo *record = FindRecord(&env, marks[m]);
    if (arrays[m]) {
      RecordMarkArraysUsed(record);
    } else {
      RecordMarkValuesUsed(record);
    }
  }
  if (!CoqHeapModelNeeded(&env)) {
    printf("no heap-model file\n");
  } else if (out_path != nullptr) {
    FILE *out = fopen(out_path, "w");
    if (out == nullptr) FatalIoError("cannot open file %s", out_path);
    CoqPrintHeapModelFile(&env, out);
    fclose(out);
  } else {
    CoqPrintHeapModelFile(&env, stdout);
  }
  if (composites) CoqPrintComposites(&env, stdout);
  EnvFree(&env);
  SetCurrentInputPath(nullptr);
  return 0;
}
