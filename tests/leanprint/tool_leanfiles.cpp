// Test-only driver: runs the semantic pipeline on a C file and writes the
// Lean goal, check, automatic and manual files of a program without
// verified functions (no witness set to check): the header with the file's
// Lean import items, the record definitions of the structs marked used, the
// derivations of its derived specifications and the closing structure, then
// the three other files. Each file follows a line "=== NAME" on standard
// output; the files are written for the module names of a goal file
// STEM_goal.lean beside proof files STEM_proof_auto.lean and
// STEM_proof_manual.lean, STEM being the stem of the C file.
//
//   tool_leanfiles [--arch 32|64] [--endian big|little] [--lean-logic-path P]
//                  [--values TAG] [--arrays TAG]... file.c
//
// A dry run (every stream null) goes first and must pass the same checks.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "SymExec/Paras.h"
#include "assertions/record_names.h"
#include "common/memory.h"
#include "common/path.h"
#include "common/settings.h"
#include "leanprint/LeanProgram.h"
#include "semantics/env.h"
#include "semantics/pipeline.h"

namespace {

RecordInfo *FindRecord(const std::string &tag, SymbolEnv *env) {
  int32_t last = static_cast<int32_t>(env->tables.next_id);
  for (int32_t id = 0; id < last; id++) {
    RecordInfo *r = EnvFindStructById(id, env);
    if (r == nullptr) r = EnvFindUnionById(id, env);
    if (r != nullptr && r->name != nullptr && tag == r->name) return r;
  }
  fprintf(stderr, "tool_leanfiles: no struct or union %s\n", tag.c_str());
  exit(2);
}

int Usage() {
  fprintf(stderr,
          "usage: tool_leanfiles [--arch 32|64] [--endian big|little] [--lean-logic-path P] "
          "[--values TAG] [--arrays TAG]... file.c\n");
  return 2;
}

struct Memory {
  char *data = nullptr;
  size_t size = 0;
  FILE *file = nullptr;
};

}  // namespace

int main(int argc, char **argv) {
  std::vector<std::pair<std::string, std::string>> marks;
  std::string endian = "big", logic_path;
  int i = 1;
  for (; i + 1 < argc && strncmp(argv[i], "--", 2) == 0; i += 2) {
    std::string option = argv[i], value = argv[i + 1];
    if (option == "--arch" && (value == "32" || value == "64")) {
      ParasArch = atoi(value.c_str());
    } else if (option == "--endian" && (value == "big" || value == "little")) {
      endian = value;
    } else if (option == "--lean-logic-path") {
      logic_path = value;
    } else if (option == "--values" || option == "--arrays") {
      marks.emplace_back(option, value);
    } else {
      return Usage();
    }
  }
  if (i + 1 != argc) return Usage();
  ParasEndian = endian.c_str();
  ParasLeanLogicPath = logic_path.c_str();
  char *stem_text = PathStem(argv[i]);
  std::string stem = stem_text;
  free(stem_text);
  std::string goal = stem + "_goal.lean", autos = stem + "_proof_auto.lean",
              manual = stem + "_proof_manual.lean";
  ParasGoalPath = goal.c_str();
  ParasProofAutoPath = autos.c_str();
  ParasProofManualPath = manual.c_str();
  ParasSyntaxOnly = 1;
  SymbolEnv env{};
  SemanticCheckFile(argv[i], &env);
  for (const auto &[option, tag] : marks) {
    RecordInfo *record = FindRecord(tag, &env);
    RecordMarkValuesUsed(record);
    if (option == "--arrays") RecordMarkArraysUsed(record);
  }
  LeanPrintProgram(nullptr, &env, nullptr, nullptr, nullptr, nullptr);
  Memory files[4];
  for (Memory &m : files) m.file = open_memstream(&m.data, &m.size);
  LeanPrintProgram(nullptr, &env, files[0].file, files[1].file, files[2].file, files[3].file);
  const std::string names[4] = {goal, stem + "_goal_check.lean", autos, manual};
  for (int k = 0; k < 4; k++) {
    fclose(files[k].file);
    printf("=== %s\n", names[k].c_str());
    fwrite(files[k].data, 1, files[k].size, stdout);
    free(files[k].data);
  }
  EnvFree(&env);
  return 0;
}
