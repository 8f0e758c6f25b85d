// Runs the test-only driver on the fixture corpus and compares its output
// with the golden files: NAME.smt holds one formula as the solver prints it,
// NAME.out what the driver prints for it.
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

const std::string kTool = std::string(ORVO_TOOL_DIR) + "/tool_smtprep";
const std::string kFixtures = std::string(ORVO_TEST_DATA) + "/smt/prep_fixtures";

using testrun::ReadFile;

ChildResult RunTool(const std::vector<std::string> &args) {
  return RunProgramInChild(kTool, args);
}

TEST(SmtPrepTool, FixtureCorpus) {
  std::vector<std::string> names;
  DIR *dir = opendir(kFixtures.c_str());
  ASSERT_NE(dir, nullptr);
  while (dirent *e = readdir(dir)) {
    std::string n = e->d_name;
    // The size test comes first because size() - 4 would wrap around for shorter names such as "."
    // and "..", and compare would throw. A file called just ".smt" is skipped too, since its stem
    // would be empty.
    if (n.size() > 4 && n.compare(n.size() - 4, 4, ".smt") == 0) names.push_back(n.substr(0, n.size() - 4));
  }
  closedir(dir);
  // readdir gives no fixed order, so sorting keeps the order of failures the same on each machine.
  std::sort(names.begin(), names.end());
  // Without a lower bound, an empty fixture directory would let the loop below pass without
  // running anything.
  ASSERT_GE(names.size(), 8u);
  for (const std::string &n : names) {
    SCOPED_TRACE(n);
    ChildResult r = RunTool({"--file", kFixtures + "/" + n + ".smt"});
    std::string want = ReadFile(kFixtures + "/" + n + ".out");
    EXPECT_EQ(r.out, want);
    // The golden text also decides the exit code: a fixture that records this internal error must
    // exit with 1, the others with 0.
    bool internal = want.find("internal error: status -1") != std::string::npos;
    EXPECT_EQ(r.exitCode, internal ? 1 : 0);
    EXPECT_EQ(r.err, "");
  }
}

TEST(SmtPrepTool, FormulaOnTheCommandLine) {
  ChildResult r = RunTool({"(x * y) <= 3"});
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_NE(r.out.find("purified: v_a1 <= 3\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("nia_purify_list:\n  (x * y) = v_a1\n"), std::string::npos) << r.out;
}

TEST(SmtPrepTool, UsageAndUnreadableInput) {
  struct Case {
    std::vector<std::string> args;
    const char *err;
  };
  const Case cases[] = {
      {{}, "usage: tool_smtprep FORMULA | --file PATH\n"},
      {{"--file", "/nonexistent/formula.smt"}, "tool_smtprep: cannot read /nonexistent/formula.smt\n"},
      {{"(x <= "}, "tool_smtprep: expected a term at offset 6\n"},
  };
  for (const Case &c : cases) {
    ChildResult r = RunTool(c.args);
    // Bad usage or input exits with 2, apart from the 1 of an internal error. In the last case "(x
    // <= " has six characters, so offset 6 is the end of the input.
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, c.err);
  }
}

}  // namespace
