// tool_smtproof [--explain] (FORMULA | --file PATH)
//
// Runs one proof-producing check on a formula written as the solver prints it
// (the reader of the other solver tools) and prints, after the check's own
// trace, "status: N" and the proof: the proof-file form, or with --explain
// the readable form (declarations, then every step, one after the other).
// A check without a proof prints the status only. Exit status 0 after a
// check, 2 for usage or unreadable input.
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include "smt/proof_check.h"
#include "tests/smt/smt_reader.h"

namespace {

int Usage() {
  fprintf(stderr, "usage: tool_smtproof [--explain] (FORMULA | --file PATH)\n");
  return 2;
}

void Explain(const SmtProofResult *result) {
  // A view of the result as a table, for the premises' conclusions.
  ProofTable view{};
  view.step_count = result->step_count;
  view.step_capacity = result->step_count;
  view.steps = result->steps;
  for (int32_t i = 1; i <= result->decl_count; i++) {
    if (result->decls[i] != nullptr) ProofNodeExplain(&view, result->decls[i]);
  }
  for (int32_t i = 1; i <= result->step_count; i++) {
    if (result->steps[i] == nullptr) continue;
    ProofNodeExplain(&view, result->steps[i]);
    printf("\n");
  }
}

}  // namespace

int main(int argc, char **argv) {
  bool explain = false;
  std::string text;
  bool have_text = false;
  for (int i = 1; i < argc; i++) {
    if (strcmp(argv[i], "--explain") == 0) {
      explain = true;
    } else if (strcmp(argv[i], "--file") == 0 && i + 1 < argc && !have_text) {
      std::ifstream in(argv[++i]);
      if (!in) {
        fprintf(stderr, "tool_smtproof: cannot read %s\n", argv[i]);
        return 2;
      }
      std::stringstream ss;
      ss << in.rdbuf();
      text = ss.str();
      have_text = true;
    } else if (strncmp(argv[i], "--", 2) != 0 && !have_text) {
      text = argv[i];
      have_text = true;
    } else {
      return Usage();
    }
  }
  if (!have_text) return Usage();
  while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
  std::string error;
  SmtProp *p = SmtReadProp(text.c_str(), &error);
  if (p == nullptr) {
    fprintf(stderr, "tool_smtproof: %s\n", error.c_str());
    return 2;
  }
  SmtProofResult *result = smt_proof_check(p);
  SmtPropFree(p);
  printf("status: %d\n", result->status);
  if (result->status == 0) {
    if (explain) {
      Explain(result);
    } else {
      SmtProofResultPrint(result, stdout);
    }
  }
  SmtProofResultFree(result);
  return 0;
}
