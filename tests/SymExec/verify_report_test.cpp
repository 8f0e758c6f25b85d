// tool_verify --auto-vc-report on corpus programs: the copy of the input
// with a comment block after the line of every obligation the automatic
// checks solved, compared with its golden (vc_reports/NAME.c). A call gets a
// block of its own; a which-implies step and a failed check get none; and
// taking the blocks out gives back the input byte for byte.
#include <gtest/gtest.h>

#include <cstdlib>
#include <regex>
#include <string>

#include "tests/checker/run_helper.h"

namespace {

const std::string kCases = std::string(ORVO_TEST_DATA) + "/SymExec/verify_cases";
const std::string kGoldens = std::string(ORVO_TEST_DATA) + "/SymExec/vc_reports";
const std::string kTool = std::string(ORVO_TOOL_DIR) + "/tool_verify";

using testrun::ReadFile;

std::string WithoutBlocks(const std::string &text) {
  return std::regex_replace(text, std::regex("/\\* !!!\n[\\s\\S]*?!!! \\*/\n"), "");
}

TEST(VerifyReportTest, ReportsMatchTheirGoldensAndKeepTheInput) {
  struct Row {
    const char *name;
    int status;
    const char *absent;  // a block kind the report must not hold
  };
  const Row rows[] = {
      {"call_spec", 0, nullptr},                  // calls: funccall blocks
      {"array_loop", 0, nullptr},                 // loop invariant: entailments, partial solves
      {"which_implies", 0, "which_implies_wit"},  // no record for which-implies
      {"arith_add_off_by_one", 1, "VC:"},         // failed check: no record
  };
  for (const Row &r : rows) {
    SCOPED_TRACE(r.name);
    testrun::ScratchDir scratch;
    const std::string report = scratch / "report.c";
    std::string cmd = "cd '" + kCases + "' && '" + kTool + "' --auto-vc-report '" + report +
                      "' '" + r.name + ".c' >/dev/null 2>&1";
    int rc = std::system(cmd.c_str());
    ASSERT_TRUE(WIFEXITED(rc));
    EXPECT_EQ(WEXITSTATUS(rc), r.status);
    const std::string text = ReadFile(report);
    EXPECT_EQ(text, ReadFile(kGoldens + "/" + r.name + ".c"));
    EXPECT_EQ(WithoutBlocks(text), ReadFile(kCases + "/" + r.name + ".c"));
    if (r.absent != nullptr) { EXPECT_EQ(text.find(r.absent), std::string::npos); }
  }
}

}  // namespace
