// Runs the test-only check program on its fixture corpus (NAME.smt holds a
// formula as the solver prints it, NAME.out the answer line) and on the
// command line.
#include <dirent.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/common/child_run.h"
#include "tests/checker/run_helper.h"

namespace {

const std::string kTool = std::string(ORVO_TOOL_DIR) + "/tool_smtcheck";
const std::string kFixtures = std::string(ORVO_TEST_DATA) + "/smt/check_fixtures";

using testrun::ReadFile;

ChildResult RunTool(const std::vector<std::string> &args) {
  // The three variables are unset so that the exact comparison of stdout and stderr does not
  // depend on the environment the tests start in.
  return RunProgramInChild(kTool, args, [] {
    unsetenv("SMT_SOLVER_DIAGNOSTICS");
    unsetenv("SMT_SOLVER_VERBOSE");
    unsetenv("SMT_SOLVER_DEBUG");
  });
}

TEST(SmtCheckTool, FixtureCorpus) {
  std::vector<std::string> names;
  DIR *dir = opendir(kFixtures.c_str());
  ASSERT_NE(dir, nullptr);
  while (dirent *e = readdir(dir)) {
    std::string n = e->d_name;
    // The size test passes over a file named just ".smt". "a.smt" gives "a", while "a.smt2" does
    // not match because its last four characters are "smt2".
    if (n.size() > 4 && n.compare(n.size() - 4, 4, ".smt") == 0) names.push_back(n.substr(0, n.size() - 4));
  }
  closedir(dir);
  // readdir promises no order; sorting makes failures appear in the same order on each run.
  std::sort(names.begin(), names.end());
  // Without a lower bound an empty directory would pass with nothing checked.
  ASSERT_GE(names.size(), 6u);
  for (const std::string &n : names) {
    SCOPED_TRACE(n);
    // Both modes are held to the same NAME.out, so a formula whose answer depends on the mode
    // cannot be a fixture here.
    for (const char *mode : {"0", "1"}) {
      ChildResult r = RunTool({"--mode", mode, "--file", kFixtures + "/" + n + ".smt"});
      EXPECT_EQ(r.exitCode, 0);
      EXPECT_EQ(r.out, ReadFile(kFixtures + "/" + n + ".out")) << "mode " << mode;
      EXPECT_EQ(r.err, "");
    }
  }
}

TEST(SmtCheckTool, CommandLine) {
  struct Case {
    std::vector<std::string> args;
    int exit;
    const char *out;
    const char *err;
  };
  // Bad usage, an unreadable file and a syntax error give exit code 2 and an empty stdout; an
  // internal error of the solver still counts as an answer, -2, with exit code 0. "x <=" is four
  // characters long, so the missing term is reported at offset 4, the end of the text.
  const Case cases[] = {
      {{"(x <= y /\\ (NOT x <= y))"}, 0, "0 unsat\n", ""},
      {{"--mode", "0", "x <= y"}, 0, "1 unknown\n", ""},
      {{"--diag", "((x + 1) +[fp32] y) <=[fp32] z"},
       0,
       "invalid type in FpTerm_str\n-2 internal error\n",
       "smt_solver internal exit(-1)\n"},
      {{}, 2, "", "usage: tool_smtcheck [--mode 0|1] [--diag] [--smtlib] (FORMULA | --file PATH)\n"},
      {{"--mode", "2", "x <= y"}, 2, "",
       "usage: tool_smtcheck [--mode 0|1] [--diag] [--smtlib] (FORMULA | --file PATH)\n"},
      {{"x <= y", "y <= x"}, 2, "",
       "usage: tool_smtcheck [--mode 0|1] [--diag] [--smtlib] (FORMULA | --file PATH)\n"},
      {{"--file", "/nonexistent/f.smt"}, 2, "", "tool_smtcheck: cannot read /nonexistent/f.smt\n"},
      {{"x <="}, 2, "", "tool_smtcheck: expected a term at offset 4\n"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.args.empty() ? "(none)" : c.args.back());
    ChildResult r = RunTool(c.args);
    EXPECT_EQ(r.exitCode, c.exit);
    EXPECT_EQ(r.out, c.out);
    EXPECT_EQ(r.err, c.err);
  }
}

}  // namespace
