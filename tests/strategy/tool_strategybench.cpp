// Benchmark of the strategy solver with the shipped rules (not a test):
//
//   tool_strategybench [--rounds R] [--max-cells N]
//
// Generates goals as C specifications, reads them as the pipeline does (the
// fixed texts load at the first specification, the array texts of the
// element types the specifications use after it), and solves each goal R
// times (default 20) with solveEntailmentWithCore and with
// unifySolveEntailment on fresh copies. Families:
//   cells N        N cells of the source cancelled against N of the target
//                  (N = 10, 100, 1000 up to --max-cells; the application
//                  limit raised), followed by the growth exponent of the
//                  strategy solver's time per entailment from one N to the
//                  next (1 for time linear in N)
//   array N K      an IntArray of length N with K cells taken out (core)
//                  and returned (post), one entailment each
//   string         a C string (store_string) unfolded into CharArray cells
//                  for one character cell
// Per family: the time per entailment of each solver and the rule
// applications per second of the strategy solver (its applications counted
// once in a traced run, apart from the timed runs). Times are the process's
// CPU time, which a busy shared machine disturbs far less than wall time.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <ctime>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "SymExec/Paras.h"
#include "SymExec/SymExec/LocalList.h"
#include "SymExec/SymExec/Witness.h"
#include "SymExec/VerifyReport.h"
#include "assertions/assertion.h"
#include "assertions/func_spec.h"
#include "assertions/spec_instance.h"
#include "common/diag.h"
#include "common/list.h"
#include "common/trace.h"
#include "semantics/dispatch.h"
#include "semantics/env.h"
#include "semantics/pipeline.h"
#include "strategy/strategy_lib.h"
#include "strategy/strategy_load.h"
#include "strategy/strategy_solver.h"
#include "strategy/unify.h"
#include "tests/strategy/tool_strategy_unify.h"

namespace {

// CPU seconds of this process.
double CpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

struct Goal {
  std::string function;
  std::vector<std::string> scopes;  // besides "core"
};

struct Family {
  std::string name;
  std::string text;  // the C specifications
  std::vector<Goal> goals;
};

Family Cells(int n) {
  Family f;
  f.name = "cells " + std::to_string(n);
  std::string source;
  std::string target;
  for (int k = 0; k < n; ++k) {
    source += std::string(k == 0 ? "" : " * ") + "data_at(p + " + std::to_string(k) + ", int, " +
              std::to_string(k) + ")";
    target += std::string(k == 0 ? "" : " * ") + "data_at(p + " + std::to_string(k) + ", int, " +
              std::to_string(k) + ")";
  }
  f.text = "void cells(int *p)\n  /*@ Require " + source + "\n      Ensure " + target + " */;\n";
  f.goals.push_back({"cells", {}});
  return f;
}

Family Array(int n, int k) {
  Family f;
  f.name = "array " + std::to_string(n) + " " + std::to_string(k);
  for (int i = 0; i < k; ++i) {
    const std::string at = std::to_string(i);
    const std::string len = std::to_string(n);
    f.text += "void take" + at + "(int *a)\n  /*@ With (l : list Z)\n      Require IntArray::full(a, " + len +
              ", l)\n      Ensure exists v, IntArray::missing_i(a, " + at + ", 0, " + len +
              ", l) * data_at(a + " + at + ", int, v) */;\n";
    f.text += "void give" + at + "(int *a)\n  /*@ With (l : list Z)\n      Require IntArray::missing_i(a, " + at +
              ", 0, " + len + ", l) * data_at(a + " + at + ", int, l[" + at +
              "])\n      Ensure IntArray::full(a, " + len + ", l) */;\n";
    f.goals.push_back({"take" + at, {}});
    f.goals.push_back({"give" + at, {"post"}});
  }
  return f;
}

Family String() {
  Family f;
  f.name = "string";
  f.text =
      "void str(char *s, int i)\n  /*@ With (zs : list Z)\n      Require 0 <= i && i < string_length(zs) + 1 && "
      "store_string(s, zs)\n      Ensure exists v, data_at(s + i, char, v) * "
      "CharArray::missing_i(s, i, 0, string_length(zs) + 1, c_string(zs)) */;\n";
  f.goals.push_back({"str", {}});
  return f;
}

func_info *FindFunction(const std::string &name) {
  for (func_info *f : strategy_tool_unify::SpecifiedFunctions()) {
    if (f->name != nullptr && name == f->name) return f;
  }
  return nullptr;
}

void GoalCopies(func_info *func, SymbolEnv *env, Assertion **source, Assertion **target) {
  FuncSpecInstance instance{};
  FuncSpecInstantiate(&instance, func->specs, env);
  *source = strategy_tool_unify::FirstCase(instance.require);
  *target = strategy_tool_unify::FirstCase(instance.ensure);
  FuncSpecInstanceFree(&instance);
}

StringList *ScopeList(const Goal &goal) {
  StringList *list = StringListNew();
  for (const std::string &s : goal.scopes) list = StringListAppend(strdup(s.c_str()), list);
  return list;
}

// One strategy solve of the goal; with `trace`, the number of rule
// applications its trace shows.
long SolveOnce(func_info *func, const Goal &goal, SymbolEnv *env, bool trace) {
  Assertion *source = nullptr;
  Assertion *target = nullptr;
  GoalCopies(func, env, &source, &target);
  StringList *scopes = ScopeList(goal);
  long applications = 0;
  if (trace) {
    char path[] = "/tmp/orvo_strategybench_XXXXXX";
    int fd = mkstemp(path);
    fflush(stdout);
    int saved = dup(1);
    dup2(fd, 1);
    ExecInfoOutput = 1;
    SolveResultFree(solveEntailmentWithCore(source, target, env, scopes));
    ExecInfoOutput = 0;
    fflush(stdout);
    dup2(saved, 1);
    close(saved);
    FILE *in = fdopen(fd, "r");
    rewind(in);
    char line[4096];
    while (fgets(line, sizeof line, in) != nullptr) {
      if (strncmp(line, "Applying rule (", 15) == 0) ++applications;
    }
    fclose(in);
    unlink(path);
    // A goal left unsolved would time something else than a proof.
    if (target->sep_list != nullptr || target->prop_list != nullptr) {
      fprintf(stderr, "strategy bench: goal %s is not solved\n", goal.function.c_str());
    }
  } else {
    SolveResultFree(solveEntailmentWithCore(source, target, env, scopes));
  }
  StringListFree(scopes);
  AssertionFree(source);
  AssertionFree(target);
  return applications;
}

void UnifyOnce(func_info *func, SymbolEnv *env) {
  Assertion *source = nullptr;
  Assertion *target = nullptr;
  GoalCopies(func, env, &source, &target);
  SolveResultFree(unifySolveEntailment(source, target, env));
  AssertionFree(source);
  AssertionFree(target);
}

// The strategy solver's CPU seconds per entailment.
double RunFamily(const Family &family, int rounds) {
  ParasSyntaxOnly = 0;
  ParasStrategyApplicationLimit = 100000000;
  InstallLocalListCallbacks();
  const std::string dir = std::filesystem::temp_directory_path().string();
  const std::string path = dir + "/orvo_strategybench_" + std::to_string(getpid()) + ".c";
  FILE *out = fopen(path.c_str(), "w");
  if (out == nullptr) FatalIoError("cannot write %s", path.c_str());
  fputs(family.text.c_str(), out);
  fclose(out);
  SymbolEnv env{};
  SemanticCheckFile(path.c_str(), &env, strategy_tool_unify::OnItem);
  unlink(path.c_str());

  long applications = 0;
  double rulesSeconds = 0;
  double unifySeconds = 0;
  for (const Goal &goal : family.goals) {
    func_info *func = FindFunction(goal.function);
    if (func == nullptr) FatalInternalError("strategy bench: no goal %s", goal.function.c_str());
    applications += SolveOnce(func, goal, &env, true);
    double start = CpuSeconds();
    for (int r = 0; r < rounds; ++r) SolveOnce(func, goal, &env, false);
    rulesSeconds += CpuSeconds() - start;
    start = CpuSeconds();
    for (int r = 0; r < rounds; ++r) UnifyOnce(func, &env);
    unifySeconds += CpuSeconds() - start;
  }
  const double entailments = static_cast<double>(family.goals.size()) * rounds;
  printf("%-16s rules %10.1f us/entailment  %12.0f applications/s  unify %10.1f us/entailment\n",
         family.name.c_str(), rulesSeconds / entailments * 1e6,
         rulesSeconds > 0 ? static_cast<double>(applications) * rounds / rulesSeconds : 0.0,
         unifySeconds / entailments * 1e6);
  fflush(stdout);
  strategy_tool_unify::SpecifiedFunctions().clear();
  EnvFree(&env);
  // The next family starts from an empty library and loads the texts again.
  freeStrategyLib();
  StrategyLoadReset();
  GlobalEnvUpdateReset();
  return rulesSeconds / entailments;
}

}  // namespace

int main(int argc, char **argv) {
  VerifyReportInstallSink();
  PlainOutput = 1;
  int rounds = 20;
  int maxCells = 1000;
  for (int i = 1; i < argc; ++i) {
    if (strcmp(argv[i], "--rounds") == 0 && i + 1 < argc && atoi(argv[i + 1]) > 0) {
      rounds = atoi(argv[++i]);
    } else if (strcmp(argv[i], "--max-cells") == 0 && i + 1 < argc && atoi(argv[i + 1]) > 0) {
      maxCells = atoi(argv[++i]);
    } else {
      fprintf(stderr, "usage: tool_strategybench [--rounds R] [--max-cells N]\n");
      return 2;
    }
  }
  int lastCells = 0;
  double lastSeconds = 0;
  for (int n : {10, 100, 1000}) {
    if (n > maxCells) continue;
    const double seconds = RunFamily(Cells(n), rounds);
    if (lastCells != 0 && lastSeconds > 0 && seconds > 0) {
      printf("cells %d -> %d: growth exponent %.2f\n", lastCells, n,
             std::log(seconds / lastSeconds) / std::log(static_cast<double>(n) / lastCells));
      fflush(stdout);
    }
    lastCells = n;
    lastSeconds = seconds;
  }
  for (int n : {10, 1000}) {
    for (int k : {1, 10}) RunFamily(Array(n, k), rounds);
  }
  RunFamily(String(), rounds);
  return 0;
}
