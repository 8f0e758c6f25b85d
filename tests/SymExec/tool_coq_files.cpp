// Runs the semantic checks over a file, sets the record marks the options
// name, and writes the Coq files of the program through the Coq driver (open,
// print, close) as a verification run would, without function blocks (no
// executor runs here: the program has no verified functions):
//
//   tool_coq_files [--arch 32|64] [--values TAG]... [--arrays TAG]...
//                  [--coq-logic-path PATH] --out-dir DIR file
//
// The files are DIR/STEM_goal.v, STEM_proof_auto.v, STEM_proof_manual.v,
// STEM_goal_check.v and, when a record is used by value, STEM_def.v (STEM
// the input's stem). Each file written is then copied to stdout under a
// "==> NAME <==" line, in that order with STEM_def.v first.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <string>

#include "SymExec/Paras.h"
#include "SymExec/ProofOutput.h"
#include "assertions/record_names.h"
#include "common/diag.h"
#include "common/hashmap.h"
#include "common/path.h"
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
  fprintf(stderr, "tool_coq_files: no struct or union %s\n", tag);
  exit(2);
}

void Copy(const std::string &dir, const std::string &name) {
  FILE *in = fopen((dir + "/" + name).c_str(), "rb");
  if (in == nullptr) return;
  printf("==> %s <==\n", name.c_str());
  char buffer[4096];
  size_t n;
  while ((n = fread(buffer, 1, sizeof buffer, in)) > 0) fwrite(buffer, 1, n, stdout);
  fclose(in);
}

}  // namespace

int main(int argc, char **argv) {
  const char *marks[64];
  bool arrays[64];
  int mark_count = 0;
  const char *out_dir = nullptr;
  ParasSyntaxOnly = 1;
  int i = 1;
  for (; i < argc && strncmp(argv[i], "--", 2) == 0; i++) {
    if (strcmp(argv[i], "--arch") == 0 && i + 1 < argc &&
        (strcmp(argv[i + 1], "32") == 0 || strcmp(argv[i + 1], "64") == 0)) {
      ParasArch = atoi(argv[++i]);
    } else if ((strcmp(argv[i], "--values") == 0 || strcmp(argv[i], "--arrays") == 0) &&
               i + 1 < argc && mark_count < 64) {
      arrays[mark_count] = strcmp(argv[i], "--arrays") == 0;
      marks[mark_count++] = argv[++i];
    } else if (strcmp(argv[i], "--coq-logic-path") == 0 && i + 1 < argc) {
      ParasCoqLogicPath = argv[++i];
    } else if (strcmp(argv[i], "--out-dir") == 0 && i + 1 < argc) {
      out_dir = argv[++i];
    } else {
      i = argc;
    }
  }
  if (i + 1 != argc || out_dir == nullptr) {
    fprintf(stderr,
            "usage: tool_coq_files [--arch 32|64] [--values TAG]... [--arrays TAG]... "
            "[--coq-logic-path PATH] --out-dir DIR file\n");
    return 2;
  }
  const char *file = argv[i];
  char *stem_text = PathStem(file);
  std::string stem = stem_text;
  free(stem_text);
  std::string dir = out_dir;
  std::string goal = dir + "/" + stem + "_goal.v";
  std::string proof_auto = dir + "/" + stem + "_proof_auto.v";
  std::string proof_manual = dir + "/" + stem + "_proof_manual.v";
  ParasGoalPath = goal.c_str();
  ParasProofAutoPath = proof_auto.c_str();
  ParasProofManualPath = proof_manual.c_str();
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
  CoqOpenOutputFiles(0);
  CoqPrintProgramFiles(nullptr, &env);
  for (const char *suffix : {"_def.v", "_goal.v", "_proof_auto.v", "_proof_manual.v",
                             "_goal_check.v"}) {
    Copy(dir, stem + suffix);
  }
  EnvFree(&env);
  SetCurrentInputPath(nullptr);
  return 0;
}
