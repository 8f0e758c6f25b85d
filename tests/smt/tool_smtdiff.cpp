// tool_smtdiff [--n N] [--seed SEED] [--fragments a,b,...] [--timeout-ms MS]
//              [--atoms A] [--vars V] [--fake-unsound] [FILE.smt2 ...]
//
// The long differential run: N generated formulas of each fragment (all
// fragments unless named) from SEED through our solver in both modes and
// the reference solvers, then every SMT-LIB file named. Failures and oracle
// disagreements go to standard output with the formula and a shrunk
// version; a table per fragment closes the run. --fake-unsound replaces our
// solver by one that answers 0 always (the harness must catch it). Exit
// status 0 when nothing failed, 1 on a failure, 2 for usage errors or a
// missing reference solver.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/smt/smt_diff.h"
#include "tests/smt/smtlib_read.h"

namespace {

int Usage() {
  fprintf(stderr,
          "usage: tool_smtdiff [--n N] [--seed SEED] [--fragments a,b,...] [--timeout-ms MS] [--atoms A] "
          "[--vars V] [--fake-unsound] [FILE.smt2 ...]\n");
  return 2;
}

bool Number(const char *s, unsigned long long *out) {
  char *end = nullptr;
  errno = 0;
  *out = strtoull(s, &end, 10);
  return errno == 0 && end != s && *end == '\0';
}

}  // namespace

int main(int argc, char **argv) {
  unsigned long long n = 100, seed = 1, timeout = 5000, atoms = 20, vars = 4;
  bool fake = false;
  std::vector<int> fragments;
  std::vector<std::string> files;
  for (int i = 1; i < argc; i++) {
    std::string a = argv[i];
    bool has = i + 1 < argc;
    if (a == "--n" && has) {
      if (!Number(argv[++i], &n)) return Usage();
    } else if (a == "--seed" && has) {
      if (!Number(argv[++i], &seed)) return Usage();
    } else if (a == "--timeout-ms" && has) {
      if (!Number(argv[++i], &timeout) || timeout == 0 || timeout > 600000) return Usage();
    } else if (a == "--atoms" && has) {
      if (!Number(argv[++i], &atoms) || atoms == 0 || atoms > 1000) return Usage();
    } else if (a == "--vars" && has) {
      if (!Number(argv[++i], &vars) || vars == 0 || vars > 100) return Usage();
    } else if (a == "--fragments" && has) {
      std::stringstream ss(argv[++i]);
      std::string f;
      while (std::getline(ss, f, ',')) {
        int k = SmtFragmentByName(f);
        if (k < 0) {
          fprintf(stderr, "tool_smtdiff: unknown fragment %s\n", f.c_str());
          return 2;
        }
        fragments.push_back(k);
      }
    } else if (a == "--fake-unsound") {
      fake = true;
    } else if (a.compare(0, 2, "--") != 0) {
      files.push_back(a);
    } else {
      return Usage();
    }
  }
  for (const char *o : {"z3", "cvc5"}) {
    if (!OracleInstalled(o)) {
      fprintf(stderr, "tool_smtdiff: %s is not installed (make deps installs it)\n", o);
      return 2;
    }
  }
  if (fragments.empty()) {
    for (int f = 0; f < kFragCount; f++) fragments.push_back(f);
  }
  SmtDiffSolver solver = SmtDiffRealSolver;
  if (fake) {
    solver = [](const SmtProp *, int, bool *room) {
      *room = false;
      return 0;
    };
  }
  SmtDiffHarness h(solver, static_cast<int>(timeout), stdout);
  SmtGenParams params;
  params.vars = static_cast<int>(vars);
  params.max_atoms = static_cast<int>(atoms);
  std::vector<SmtDiffStats> stats(kFragCount + 1);
  bool ok = h.RunGenerated(fragments, static_cast<int>(n), seed, params, stats.data());
  for (const std::string &f : files) {
    std::ifstream in(f);
    if (!in) {
      fprintf(stderr, "tool_smtdiff: cannot read %s\n", f.c_str());
      return 2;
    }
    std::stringstream ss;
    ss << in.rdbuf();
    std::string error;
    SmtPropOwner p(SmtLibRead(ss.str(), &error));
    if (p == nullptr) {
      fprintf(stderr, "tool_smtdiff: %s: %s\n", f.c_str(), error.c_str());
      return 2;
    }
    ok = h.Check(p.get(), false, false, f, &stats[kFragCount]) && ok;
  }
  for (int f : fragments) SmtDiffHarness::PrintStats(stdout, SmtFragmentName(f), stats[static_cast<size_t>(f)]);
  if (!files.empty()) SmtDiffHarness::PrintStats(stdout, "files", stats[kFragCount]);
  printf("%s\n", ok ? "PASS" : "FAIL");
  return ok ? 0 : 1;
}
