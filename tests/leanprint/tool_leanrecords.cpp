// Test-only driver: runs the semantic pipeline on a C file, sets the record
// marks the options name and writes the Lean record definitions of the named
// structs, in the order given, through one shared list of written records.
//
//   tool_leanrecords [--arch 32|64] [--values TAG] [--arrays TAG] [--print TAG]... file.c
//
// --values marks a struct's value predicates as used, --arrays also its
// array predicates; --print writes the definitions of a struct (a dry run
// first, which must pass the same checks).
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "SymExec/Paras.h"
#include "assertions/record_names.h"
#include "common/list.h"
#include "leanprint/LeanRecords.h"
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
  fprintf(stderr, "tool_leanrecords: no struct or union %s\n", tag.c_str());
  exit(2);
}

}  // namespace

int main(int argc, char **argv) {
  std::vector<std::pair<std::string, std::string>> steps;
  int i = 1;
  for (; i + 1 < argc && strncmp(argv[i], "--", 2) == 0; i += 2) {
    std::string option = argv[i];
    if (option == "--arch" && (strcmp(argv[i + 1], "32") == 0 || strcmp(argv[i + 1], "64") == 0)) {
      ParasArch = atoi(argv[i + 1]);
    } else if (option == "--values" || option == "--arrays" || option == "--print") {
      steps.emplace_back(option, argv[i + 1]);
    } else {
      i = argc;
    }
  }
  if (i + 1 != argc) {
    fprintf(stderr,
            "usage: tool_leanrecords [--arch 32|64] [--values TAG] [--arrays TAG] [--print TAG]... "
            "file.c\n");
    return 2;
  }
  ParasSyntaxOnly = 1;
  SymbolEnv env{};
  SemanticCheckFile(argv[i], &env);
  IdList *dry_done = nullptr;
  IdList *done = nullptr;
  for (const auto &[option, tag] : steps) {
    RecordInfo *record = FindRecord(tag, &env);
    if (option == "--values") {
      RecordMarkValuesUsed(record);
    } else if (option == "--arrays") {
      RecordMarkValuesUsed(record);
      RecordMarkArraysUsed(record);
    } else {
      LeanPrintRecordDefs(record, &dry_done, &env, nullptr);
      LeanPrintRecordDefs(record, &done, &env, stdout);
    }
  }
  IdListFree(dry_done);
  IdListFree(done);
  EnvFree(&env);
  return 0;
}
