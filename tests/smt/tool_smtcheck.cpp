// tool_smtcheck [--mode 0|1] [--diag] (FORMULA | --file PATH)
//
// Runs one solver check on a formula written as the solver prints it and
// prints the answer as its number and a word: -1 valid, 0 unsat, 1 unknown,
// -2 internal error. --diag turns the solver's diagnostics on (otherwise a
// check writes nothing). Exit status 0 after an answer, 2 for usage or
// unreadable input.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include "smt/smt_solver.h"
#include "tests/smt/smt_reader.h"

namespace {

const char *Word(int answer) {
  switch (answer) {
    case -1: return "valid";
    case 0: return "unsat";
    case 1: return "unknown";
    default: return "internal error";
  }
}

int Usage() {
  fprintf(stderr, "usage: tool_smtcheck [--mode 0|1] [--diag] (FORMULA | --file PATH)\n");
  return 2;
}

}  // namespace

int main(int argc, char **argv) {
  int mode = 1;
  bool diag = false;
  std::string text;
  bool have_text = false;
  for (int i = 1; i < argc; i++) {
    if (strcmp(argv[i], "--mode") == 0 && i + 1 < argc) {
      const char *m = argv[++i];
      if (strcmp(m, "0") != 0 && strcmp(m, "1") != 0) return Usage();
      mode = m[0] - '0';
    } else if (strcmp(argv[i], "--diag") == 0) {
      diag = true;
    } else if (strcmp(argv[i], "--file") == 0 && i + 1 < argc && !have_text) {
      std::ifstream in(argv[++i]);
      if (!in) {
        fprintf(stderr, "tool_smtcheck: cannot read %s\n", argv[i]);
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
  std::string error;
  SmtProp *p = SmtReadProp(text.c_str(), &error);
  if (p == nullptr) {
    fprintf(stderr, "tool_smtcheck: %s\n", error.c_str());
    return 2;
  }
  if (diag) smt_diag_set(1);
  int answer = smt_solver(p, mode);
  SmtPropFree(p);
  printf("%d %s\n", answer, Word(answer));
  return 0;
}
