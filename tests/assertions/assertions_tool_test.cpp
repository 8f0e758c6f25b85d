// Runs tool_assertions over every case of the catalogue and compares its
// output with catalogue_golden/CASE.SUBCOMMAND.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/assertions/assertion_catalogue.h"
#include "tests/checker/run_helper.h"
#include "tests/common/child_run.h"

namespace {

const std::string kTool = std::string(ORVO_TOOL_DIR) + "/tool_assertions";
const std::string kGolden = std::string(ORVO_TEST_DATA) + "/assertions/catalogue_golden";

TEST(AssertionsTool, CatalogueMatchesGoldenOutputs) {
  for (const char *subcommand : {"vars", "names", "inner", "basic", "primary"}) {
    for (const CatalogueCase &c : kCatalogue) {
      std::string file = std::string(c.name) + "." + subcommand;
      SCOPED_TRACE(file);
      ChildResult r = RunProgramInChild(kTool, {subcommand, c.name});
      bool prints = std::string(subcommand) != "vars" && std::string(subcommand) != "names";
      if (prints && std::string(c.name) == "function_pointer") {
        // A function pointer's specification prints through a printer still to come.
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_NE(r.err.find("FPSpecFuncToStr is not available yet"), std::string::npos) << r.err;
        continue;
      }
      EXPECT_EQ(r.exitCode, 0);
      EXPECT_EQ(r.err, "");
      EXPECT_EQ(r.out, testrun::ReadFile(kGolden + "/" + file));
    }
  }
}

TEST(AssertionsTool, UnicodeViewMatchesGoldenOutputs) {
  for (const CatalogueCase &c : kCatalogue) {
    std::string file = std::string(c.name) + ".unicode";
    SCOPED_TRACE(file);
    ChildResult r = RunProgramInChild(kTool, {"unicode", c.name});
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out, testrun::ReadFile(kGolden + "/" + file));
  }
}

TEST(AssertionsTool, UsageErrors) {
  const std::vector<std::vector<std::string>> cases = {
      {}, {"vars"}, {"vars", "no_such_case"}, {"frobnicate", "empty"}, {"vars", "empty", "more"}};
  for (const std::vector<std::string> &args : cases) {
    ChildResult r = RunProgramInChild(kTool, args);
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err.rfind("usage: tool_assertions SUBCOMMAND CASE\nsubcommands: vars names inner", 0),
              0u)
        << r.err;
  }
}

}  // namespace
