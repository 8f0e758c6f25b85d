// tool_smtcheck [--mode 0|1] [--diag] [--smtlib] (FORMULA | --file PATH)
//
// Runs one solver check on a formula written as the solver prints it, or
// read from an SMT-LIB file (a PATH ending in ".smt2"), and prints the
// answer as its number and a word: -1 valid, 0 unsat, 1 unknown, -2
// internal error. --diag turns the solver's diagnostics on (otherwise a
// check writes nothing). --smtlib prints the formula's SMT-LIB translation
// instead of checking it. Exit status 0 after an answer or a translation, 2
// for usage or unreadable input or a formula that has no translation.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include "smt/smt_solver.h"
#include "tests/smt/smt_reader.h"
#include "tests/smt/smtlib_print.h"
#include "tests/smt/smtlib_read.h"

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
  fprintf(stderr, "usage: tool_smtcheck [--mode 0|1] [--diag] [--smtlib] (FORMULA | --file PATH)\n");
  return 2;
}

}  // namespace

int main(int argc, char **argv) {
  int mode = 1;
  bool diag = false;
  bool smtlib = false;
  bool smt2 = false;
  std::string text;
  bool have_text = false;
  for (int i = 1; i < argc; i++) {
    if (strcmp(argv[i], "--mode") == 0 && i + 1 < argc) {
      const char *m = argv[++i];
      if (strcmp(m, "0") != 0 && strcmp(m, "1") != 0) return Usage();
      mode = m[0] - '0';
    } else if (strcmp(argv[i], "--diag") == 0) {
      diag = true;
    } else if (strcmp(argv[i], "--smtlib") == 0) {
      smtlib = true;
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
      size_t len = strlen(argv[i]);
      smt2 = len >= 5 && strcmp(argv[i] + len - 5, ".smt2") == 0;
    } else if (strncmp(argv[i], "--", 2) != 0 && !have_text) {
      text = argv[i];
      have_text = true;
    } else {
      return Usage();
    }
  }
  if (!have_text) return Usage();
  std::string error;
  SmtProp *p = smt2 ? SmtLibRead(text, &error) : SmtReadProp(text.c_str(), &error);
  if (p == nullptr) {
    fprintf(stderr, "tool_smtcheck: %s\n", error.c_str());
    return 2;
  }
  if (smtlib) {
    SmtLibText out;
    bool printed = SmtLibPrint(p, &out, &error);
    SmtPropFree(p);
    if (!printed) {
      fprintf(stderr, "tool_smtcheck: %s\n", error.c_str());
      return 2;
    }
    fputs(out.Script().c_str(), stdout);
    return 0;
  }
  if (diag) smt_diag_set(1);
  int answer = smt_solver(p, mode);
  SmtPropFree(p);
  printf("%d %s\n", answer, Word(answer));
  return 0;
}
