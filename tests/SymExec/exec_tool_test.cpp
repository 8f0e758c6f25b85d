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

TEST(ExecTool, MatchesGoldenOutputs) {
  struct Run {
    std::vector<std::string> args;
    const char *stem;
    int status;
  };
  const Run runs[] = {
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
