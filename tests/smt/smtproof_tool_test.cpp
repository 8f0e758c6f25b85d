// Runs the test-only proof program on its fixture corpus: NAME.smt holds a
// formula as the solver prints it, NAME.out what the program prints for it
// (the check's trace, the status and the proof file), NAME.explain the same
// with the readable form of the proof.
#include <dirent.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/checker/run_helper.h"
#include "tests/common/child_run.h"

namespace {

const std::string kTool = std::string(ORVO_TOOL_DIR) + "/tool_smtproof";
const std::string kFixtures = std::string(ORVO_TEST_DATA) + "/smt/proof_fixtures";

using testrun::ReadFile;

ChildResult RunTool(const std::vector<std::string> &args) {
  return RunProgramInChild(kTool, args, [] {
    unsetenv("SMT_SOLVER_DIAGNOSTICS");
    unsetenv("SMT_SOLVER_VERBOSE");
    unsetenv("SMT_SOLVER_DEBUG");
  });
}

TEST(SmtProofTool, FixtureCorpus) {
  std::vector<std::string> names;
  DIR *dir = opendir(kFixtures.c_str());
  ASSERT_NE(dir, nullptr);
  while (dirent *e = readdir(dir)) {
    std::string n = e->d_name;
    if (n.size() > 4 && n.compare(n.size() - 4, 4, ".smt") == 0) names.push_back(n.substr(0, n.size() - 4));
  }
  closedir(dir);
  std::sort(names.begin(), names.end());
  ASSERT_GE(names.size(), 7u);
  for (const std::string &n : names) {
    SCOPED_TRACE(n);
    const std::string formula = kFixtures + "/" + n + ".smt";
    ChildResult file_form = RunTool({"--file", formula});
    EXPECT_EQ(file_form.exitCode, 0);
    EXPECT_EQ(file_form.out, ReadFile(kFixtures + "/" + n + ".out"));
    EXPECT_EQ(file_form.err, "");
    ChildResult readable = RunTool({"--explain", "--file", formula});
    EXPECT_EQ(readable.exitCode, 0);
    EXPECT_EQ(readable.out, ReadFile(kFixtures + "/" + n + ".explain"));
    EXPECT_EQ(readable.err, "");
  }
}

TEST(SmtProofTool, CommandLine) {
  const char *usage = "usage: tool_smtproof [--explain] (FORMULA | --file PATH)\n";
  struct Case {
    std::vector<std::string> args;
    int exit;
    std::string err;
  };
  const Case cases[] = {
      {{}, 2, usage},
      {{"--mode", "0", "x <= y"}, 2, usage},
      {{"x <= y", "y <= x"}, 2, usage},
      {{"--file", "/nonexistent/f.smt"}, 2, "tool_smtproof: cannot read /nonexistent/f.smt\n"},
      {{"x <="}, 2, "tool_smtproof: expected a term at offset 4\n"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.args.empty() ? "(none)" : c.args.back());
    ChildResult r = RunTool(c.args);
    EXPECT_EQ(r.exitCode, c.exit);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, c.err);
  }
  // A formula on the command line: the last lines are the end of the proof.
  ChildResult r = RunTool({"(x <= y /\\ (NOT x <= y))"});
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_NE(r.out.find("status: 0\nProof Start:\n"), std::string::npos);
  EXPECT_EQ(r.out.substr(r.out.size() - 10), "Proof End\n");
}

}  // namespace
