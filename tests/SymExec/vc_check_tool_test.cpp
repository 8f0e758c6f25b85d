// tool_eval --check on real C: every step's new witnesses are checked at
// once before they are printed, so the goldens show the verdicts; with
// --full-auto the first unproved obligation stops the run with its message,
// its hints and (for entailment-like witnesses) the branch report on
// standard output.
#include <unistd.h>

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/common/child_run.h"

namespace {

std::string Dir() { return std::string(ORVO_TEST_DATA) + "/SymExec/eval_check"; }

std::string ReadFile(const std::string &path) {
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

ChildResult RunCheck(const std::vector<std::string> &args) {
  const std::string tool = std::string(ORVO_TOOL_DIR) + "/tool_eval";
  return RunProgramInChild(tool, args, [] {
    if (chdir(Dir().c_str()) != 0) _exit(126);
  });
}

// The verdicts are the result flags (without --full-auto nothing fails):
// safety: x + y with bounds 1, without 0 (its twin); unsigned sums 1.
// compare: x < 3 under x == 3, every safety result 1, the false-target
//   witness of the refuted case included.
// call: a callee precondition that follows 1; one whose residue x > 5 the
//   state leaves open 0 (the twin).
// partial: a partial assertion whose residue n >= 1 follows 1; n >= 2 0.
TEST(VcCheckToolTest, CheckedGoldens) {
  for (const char *name : {"safety", "compare", "call", "partial"}) {
    SCOPED_TRACE(name);
    ChildResult r = RunCheck({"--check", std::string(name) + ".c"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, ReadFile(Dir() + "/" + name + ".golden"));
  }
}

TEST(VcCheckToolTest, FullAutoStops) {
  struct Row {
    const char *file;
    int exit_code;
    const char *message;  // empty: the run goes through
    std::vector<std::string> hints;
  };
  const Row rows[] = {
      {"safety.c", 1, "Safety Check Failed in safety.c:14:13\n",
       {"\nLeft/current props: y <= INT_MAX &&\nx <= INT_MAX &&\ny >= INT_MIN &&\nx >= INT_MIN\n",
        "\nRight/target props: x + y <= 2147483647 &&\n-2147483648 <= x + y\n"}},
      {"compare.c", 0, "", {}},
      {"call.c", 1, "Partial Solve Check Failed in call.c:25:13\n", {}},
      {"partial.c", 1, "Partial Solve Check Failed in partial.c:17:11\n", {}},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.file);
    ChildResult r = RunCheck({"--check", "--full-auto", row.file});
    EXPECT_EQ(r.exitCode, row.exit_code) << r.err;
    std::string stem(row.file, std::string(row.file).size() - 2);
    EXPECT_EQ(r.out, ReadFile(Dir() + "/" + stem + "_full_auto.golden"));
    if (row.message[0] != '\0') {
      EXPECT_NE(r.err.find(row.message), std::string::npos) << r.err;
    } else {
      EXPECT_EQ(r.err, "");
    }
    for (const std::string &h : row.hints) {
      EXPECT_NE(r.err.find(h), std::string::npos) << h << "\n" << r.err;
    }
  }
}

TEST(VcCheckToolTest, FullAutoNeedsCheck) {
  ChildResult r = RunCheck({"--full-auto", "safety.c"});
  EXPECT_EQ(r.exitCode, 2);
  EXPECT_NE(r.err.find("usage: tool_eval"), std::string::npos) << r.err;
}

}  // namespace
