// Runs tool_eval over the fixtures of eval_cases/ (from that folder, so that
// messages name the file as given) and compares with the golden outputs.
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "tests/checker/run_helper.h"
#include "tests/common/child_run.h"

namespace {

const std::string kTool = std::string(ORVO_TOOL_DIR) + "/tool_eval";
const std::string kCases = std::string(ORVO_TEST_DATA) + "/SymExec/eval_cases";

TEST(EvalTool, MatchesGoldenOutputs) {
  struct Run {
    std::vector<std::string> args;
    const char *stem;
    int status;
  };
  const Run runs[] = {
      // Full assertions are skipped; each specification instance runs.
      {{"skip.c"}, "skip", 0},
      // Three entry states against two partial branches: the count stop.
      {{"count.c"}, "count", 1},
      // The frame cell stays; the undecided n * n == 4 is the record's target.
      {{"residue.c"}, "residue", 0},
      {{"implies.c"}, "implies", 0},
      // One invariant branch applied to both entry states, in order.
      {{"invariant.c"}, "invariant", 0},
      // The refuted twin: hints in order, the replay's trace, status 1.
      {{"failing.c"}, "failing", 1},
  };
  for (const Run &run : runs) {
    SCOPED_TRACE(run.stem);
    ChildResult r = RunProgramInChild(kTool, run.args, [] {
      if (chdir(kCases.c_str()) != 0) _exit(126);
    });
    EXPECT_EQ(r.exitCode, run.status);
    EXPECT_EQ(r.out, testrun::ReadFile(kCases + "/" + run.stem + ".out"));
    EXPECT_EQ(r.err, testrun::ReadFile(kCases + "/" + run.stem + ".err"));
  }
}

TEST(EvalTool, FormatOptionsSelectThePrinter) {
  ChildResult user = RunProgramInChild(kTool, {"--user-assertion", kCases + "/skip.c"});
  EXPECT_EQ(user.exitCode, 0);
  EXPECT_NE(user.out.find("state 1\nx > 0"), std::string::npos) << user.out;
  ChildResult inner = RunProgramInChild(kTool, {kCases + "/skip.c"});
  EXPECT_NE(inner.out.find("PROP["), std::string::npos) << inner.out;
}

TEST(EvalTool, UsageErrors) {
  const std::vector<std::vector<std::string>> cases = {
      {}, {"--arch", "16", "x.c"}, {"--unknown", "x.c"}, {"--full-auto", "x.c"}};
  for (const auto &args : cases) {
    ChildResult r = RunProgramInChild(kTool, args);
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_EQ(r.err,
              "usage: tool_eval [--arch 32|64] [--exec-info] [--check [--full-auto]] "
              "[--user-assertion|--inner-assertion|--basic-assertion|--primary-assertion] FILE "
              "[INCLUDE-FOLDER...]\n");
  }
}

}  // namespace
