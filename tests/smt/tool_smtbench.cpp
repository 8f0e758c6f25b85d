// tool_smtbench [--n N] [--seed SEED] [--sizes 5,10,20] [--timeout-ms MS]
//               [--corpus DIR]
//
// The speed comparison run by make smt-bench: the time of one smt_solver
// check (mode 1, in process) against z3 (one warm process, push and pop
// through a pipe, start-up not counted) on the same formulas: N generated
// formulas per fragment and size (the most atoms a formula may have), and
// every implication of the dump files of undecided checks in DIR. It prints
// the median and the 95th percentile per check in microseconds, the
// fraction each solver decides (ours: 0 or -1; z3: sat or unsat) and the
// ratio of the medians ours/z3. Since our solver never answers sat, the
// decided fractions mix completeness with the share of satisfiable
// formulas; the last columns count apart the formulas the oracles call
// unsatisfiable (z3, and cvc5 when installed: one says unsat and none says
// sat) and how many of those we prove (answer 0) in mode 1, which the
// entailment service uses, and in mode 0. A formula we prove that an oracle
// calls sat is counted as wrong and listed after the table. A benchmark,
// not a test: it never fails on its figures. Exit status 0, 2 for usage
// errors or when z3 is missing.
#include <dirent.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "smt/smt_solver.h"
#include "tests/smt/smt_gen.h"
#include "tests/smt/smt_oracle.h"
#include "tests/smt/smt_reader.h"
#include "tests/smt/smtlib_print.h"

namespace {

struct Sample {
  std::vector<double> ours, z3;
  int ours_decided = 0, z3_decided = 0, unprintable = 0;
  // Oracle-unsatisfiable formulas and those of them we prove, per mode.
  int oracle_unsat = 0, proved_mode1 = 0, proved_mode0 = 0;
  // The oracles disagree; we prove one an oracle calls sat (per mode).
  int disagree = 0, wrong_mode1 = 0, wrong_mode0 = 0;
};

double Percentile(std::vector<double> v, double q) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  size_t i = static_cast<size_t>(q * static_cast<double>(v.size() - 1) + 0.5);
  return v[std::min(i, v.size() - 1)];
}

void Measure(const SmtProp *p, Oracle *z3, Oracle *cvc5, Sample *s) {
  SmtLibText text;
  if (!SmtLibPrint(p, &text)) {
    s->unprintable++;
    return;
  }
  auto start = std::chrono::steady_clock::now();
  int a = smt_solver(p, 1);
  s->ours.push_back(std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count());
  if (a == 0 || a == -1) s->ours_decided++;
  OracleAnswer z = z3->Query(text);
  s->z3.push_back(z3->LastMicros());
  if (OracleDecided(z)) s->z3_decided++;
  // Completeness on what the oracles call unsatisfiable, apart from timing.
  OracleAnswer c = cvc5 != nullptr ? cvc5->Query(text) : kOracleUnknown;
  const bool unsat = z == kOracleUnsat || c == kOracleUnsat;
  const bool sat = z == kOracleSat || c == kOracleSat;
  const int a0 = smt_solver(p, 0);
  if (unsat && sat) {
    s->disagree++;
  } else if (unsat) {
    s->oracle_unsat++;
    if (a == 0) s->proved_mode1++;
    if (a0 == 0) s->proved_mode0++;
  } else if (sat) {
    if (a == 0) s->wrong_mode1++;
    if (a0 == 0) s->wrong_mode0++;
  }
}

std::string Proved(int proved, int of) {
  char buf[64];
  snprintf(buf, sizeof buf, "%d (%.0f%%)", proved, of ? 100.0 * proved / of : 0.0);
  return buf;
}

void Row(const std::string &name, const Sample &s) {
  size_t n = s.ours.size();
  double mo = Percentile(s.ours, 0.5), mz = Percentile(s.z3, 0.5);
  printf("%-14s %5zu  %10.1f %10.1f  %10.1f %10.1f  %6.1f%% %6.1f%%  %7.3f  %5d %11s %11s%s\n", name.c_str(), n,
         mo, Percentile(s.ours, 0.95), mz, Percentile(s.z3, 0.95), n ? 100.0 * s.ours_decided / n : 0.0,
         n ? 100.0 * s.z3_decided / n : 0.0, mz > 0 ? mo / mz : 0.0, s.oracle_unsat,
         Proved(s.proved_mode1, s.oracle_unsat).c_str(), Proved(s.proved_mode0, s.oracle_unsat).c_str(),
         s.unprintable ? (" (" + std::to_string(s.unprintable) + " not printed)").c_str() : "");
}

// Rows whose counts need a word: oracles that disagree, proofs of a
// formula an oracle calls sat.
std::vector<std::string> g_notes;

void Note(const std::string &name, const Sample &s) {
  if (s.disagree != 0) g_notes.push_back(name + ": the oracles disagree on " + std::to_string(s.disagree));
  if (s.wrong_mode1 != 0 || s.wrong_mode0 != 0) {
    g_notes.push_back(name + ": proved though an oracle says sat: " + std::to_string(s.wrong_mode1) +
                      " in mode 1, " + std::to_string(s.wrong_mode0) + " in mode 0");
  }
}

void Merge(Sample *all, const Sample &s) {
  all->ours.insert(all->ours.end(), s.ours.begin(), s.ours.end());
  all->z3.insert(all->z3.end(), s.z3.begin(), s.z3.end());
  all->ours_decided += s.ours_decided;
  all->z3_decided += s.z3_decided;
  all->unprintable += s.unprintable;
  all->oracle_unsat += s.oracle_unsat;
  all->proved_mode1 += s.proved_mode1;
  all->proved_mode0 += s.proved_mode0;
  all->disagree += s.disagree;
  all->wrong_mode1 += s.wrong_mode1;
  all->wrong_mode0 += s.wrong_mode0;
}

int Usage() {
  fprintf(stderr, "usage: tool_smtbench [--n N] [--seed SEED] [--sizes 5,10,20] [--timeout-ms MS] [--corpus DIR]\n");
  return 2;
}

}  // namespace

int main(int argc, char **argv) {
  long n = 50, timeout = 5000;
  unsigned long long seed = 1;
  std::vector<int> sizes = {5, 10, 20};
  std::string corpus;
  for (int i = 1; i < argc; i++) {
    std::string a = argv[i];
    if (i + 1 >= argc) return Usage();
    const char *v = argv[++i];
    char *end = nullptr;
    if (a == "--n") {
      n = strtol(v, &end, 10);
      if (*end != '\0' || n <= 0 || n > 1000000) return Usage();
    } else if (a == "--seed") {
      seed = strtoull(v, &end, 10);
      if (*end != '\0') return Usage();
    } else if (a == "--timeout-ms") {
      timeout = strtol(v, &end, 10);
      if (*end != '\0' || timeout <= 0 || timeout > 600000) return Usage();
    } else if (a == "--sizes") {
      sizes.clear();
      std::stringstream ss(v);
      std::string s;
      while (std::getline(ss, s, ',')) {
        int k = atoi(s.c_str());
        if (k <= 0 || k > 1000) return Usage();
        sizes.push_back(k);
      }
    } else if (a == "--corpus") {
      corpus = v;
    } else {
      return Usage();
    }
  }
  if (!OracleInstalled("z3")) {
    fprintf(stderr, "tool_smtbench: z3 is not installed (make deps installs it)\n");
    return 2;
  }
  Oracle z3("z3", static_cast<int>(timeout));
  // cvc5 only adds to the unsatisfiable count; the timing is z3's.
  std::unique_ptr<Oracle> cvc5;
  if (OracleInstalled("cvc5")) cvc5 = std::make_unique<Oracle>("cvc5", static_cast<int>(timeout));
  printf("%-14s %5s  %10s %10s  %10s %10s  %7s %7s  %7s  %5s %11s %11s\n", "formulas", "n", "ours med", "ours p95",
         "z3 med", "z3 p95", "ours", "z3", "ratio", "unsat", "mode 1", "mode 0");
  printf("%-14s %5s  %21s  %21s  %15s  %7s  %23s\n", "", "", "(microseconds)", "(microseconds)", "(decided)",
         cvc5 ? "(z3+cvc5)" : "(z3)", "(of unsat, proved)");
  Sample all;
  for (int f = 0; f < kFragCount; f++) {
    for (int size : sizes) {
      SmtGenParams params;
      params.max_atoms = size;
      Sample s;
      for (long i = 0; i < n; i++) {
        SmtPropOwner p(SmtGenerate(f, SmtGenSeed(seed, f, static_cast<uint64_t>(i) * 1000 + static_cast<uint64_t>(size)), params));
        Measure(p.get(), &z3, cvc5.get(), &s);
      }
      const std::string name = std::string(SmtFragmentName(f)) + "/" + std::to_string(size);
      Row(name, s);
      Note(name, s);
      Merge(&all, s);
    }
  }
  if (!corpus.empty()) {
    Sample s;
    int unreadable = 0;
    if (DIR *dir = opendir(corpus.c_str())) {
      std::vector<std::string> files;
      while (dirent *e = readdir(dir)) {
        std::string name = e->d_name;
        if (name[0] != '.' && name != "README.md") files.push_back(name);
      }
      closedir(dir);
      std::sort(files.begin(), files.end());
      for (const std::string &name : files) {
        std::ifstream in(corpus + "/" + name);
        std::string line;
        while (std::getline(in, line)) {
          if (line.size() >= 3 && line.compare(line.size() - 3, 3, " /\\") == 0) line.resize(line.size() - 3);
          if (line.find_first_not_of(" \t\r") == std::string::npos) continue;
          SmtProp *implication = SmtReadProp(line.c_str());
          if (implication == nullptr) {
            unreadable++;
            continue;
          }
          // The implication holds when its negation is unsatisfiable.
          SmtPropOwner check(SmtPropNot(implication));
          Measure(check.get(), &z3, cvc5.get(), &s);
        }
      }
    } else {
      fprintf(stderr, "tool_smtbench: cannot read %s\n", corpus.c_str());
    }
    Row("corpus", s);
    Note("corpus", s);
    if (unreadable != 0) printf("corpus: %d lines not read\n", unreadable);
    Merge(&all, s);
  }
  Row("all", all);
  for (const std::string &note : g_notes) printf("%s\n", note.c_str());
  return 0;
}
