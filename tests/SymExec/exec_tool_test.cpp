// Runs tool_exec over the fixtures of exec_cases/ (from that folder, so that
// messages name the file as given) and compares with the golden outputs.
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "tests/checker/run_helper.h"
#include "tests/common/child_run.h"

namespace {

const std::string kTool = std::string(ORVO_TOOL_DIR) + "/tool_exec";
const std::string kCases = std::string(ORVO_TEST_DATA) + "/SymExec/exec_cases";

struct ToolRun {
  std::vector<std::string> args;
  const char *stem;
  int status;
};

template <size_t N>
void ExpectRuns(const ToolRun (&runs)[N]) {
  for (const ToolRun &run : runs) {
    SCOPED_TRACE(run.stem);
    ChildResult r = RunProgramInChild(kTool, run.args, [] {
      if (chdir(kCases.c_str()) != 0) _exit(126);
    });
    EXPECT_EQ(r.exitCode, run.status);
    EXPECT_EQ(r.out, testrun::ReadFile(kCases + "/" + run.stem + ".out"));
    EXPECT_EQ(r.err, testrun::ReadFile(kCases + "/" + run.stem + ".err"));
  }
}

TEST(ExecTool, MatchesGoldenOutputs) {
  const ToolRun runs[] = {
      // keep is proved, its twin bump is not; plain has no specification.
      {{"returns.c"}, "returns", 0},
      // The unproved return stops the run under --full-auto.
      {{"--full-auto", "returns.c"}, "returns_full_auto", 1},
      // Two specifications: three entry branches, each checked against its own.
      {{"--states", "specs.c"}, "specs", 0},
      // Every shape of local gets its storage and gives it back.
      {{"--states", "--storage", "shapes.c"}, "shapes", 0},
      // A file that does not parse: the diagnostic and status 1.
      {{"broken.c"}, "broken", 1},
  };
  ExpectRuns(runs);
}

// Branch annotations in whole bodies. Every proved function has a false
// twin in its file: unproved, or last in the file when it stops the run.
TEST(ExecTool, BranchAnnotations) {
  const ToolRun runs[] = {
      // Branch name with Branch join: the Assert form (twin refuted: the
      // run stops) and the partial form after an if/else (twin unproved).
      {{"branch_join.c"}, "branch_join", 1},
      // Clearing a contradictory branch is proved; a feasible one never is.
      {{"branch_clear.c"}, "branch_clear", 1},
      // which implies: a claim that follows, one that does not.
      {{"branch_implies.c"}, "branch_implies", 0},
      // Destruct: exhaustive, and with a gap at x == 0.
      {{"branch_destruct.c"}, "branch_destruct", 0},
      // do with the scopes of a strategy file: a sound rule, and a rule
      // adding a false fact whose rewrite is refuted.
      {{"branch_do.c"}, "branch_do", 1},
      // Given inside a block; once the block is left (at its end, by break
      // or by goto) the variable is an existential again, while inside it
      // a second Given does not find it.
      {{"branch_given.c"}, "branch_given", 1},
      // A Given naming a variable the branch already holds as given.
      {{"branch_given_dup.c"}, "branch_given_dup", 1},
      // Per-specification copies inside a block whose paths return.
      {{"variants.c"}, "variants", 1},
  };
  ExpectRuns(runs);
}

TEST(ExecTool, FormatOptionsSelectThePrinter) {
  ChildResult user = RunProgramInChild(kTool, {"--user-assertion", "--states", kCases + "/returns.c"});
  EXPECT_EQ(user.exitCode, 0);
  EXPECT_NE(user.out.find("entry:\n"), std::string::npos) << user.out;
  EXPECT_EQ(user.out.find("PROP["), std::string::npos) << user.out;
  ChildResult inner = RunProgramInChild(kTool, {"--inner-assertion", "--states", kCases + "/returns.c"});
  EXPECT_NE(inner.out.find("PROP["), std::string::npos) << inner.out;
}

TEST(ExecTool, WithoutAFileItIsAUsageError) {
  ChildResult r = RunProgramInChild(kTool, {"--states"});
  EXPECT_EQ(r.exitCode, 2);
  EXPECT_EQ(r.err, "usage: tool_exec [options] FILE.c\n");
}

}  // namespace
