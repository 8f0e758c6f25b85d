// Runs tool_assertions over every case of the catalogue and compares its
// output with catalogue_golden/CASE.SUBCOMMAND.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/assertions/assertion_catalogue.h"
#include "tests/checker/run_helper.h"
#include "tests/common/child_run.h"

namespace {

// Runs tool_assertions as a child process and compares its exit code, standard output and error
// output with what is expected. Successful runs go over the whole catalogue, and their output must
// equal a golden file named after the case and the view. Wrong arguments must leave standard
// output empty and give a usage text or an option error. A new catalogue case therefore needs a
// golden file for every view tested here.
const std::string kTool = std::string(ORVO_TOOL_DIR) + "/tool_assertions";
const std::string kGolden = std::string(ORVO_TEST_DATA) + "/assertions/catalogue_golden";

TEST(AssertionsTool, CatalogueMatchesGoldenOutputs) {
  for (const char *subcommand :
       {"vars", "names", "inner", "basic", "primary", "unicode", "witnesses"}) {
    for (const CatalogueCase &c : kCatalogue) {
      // The case comes first in the file name but second on the command line: "vars two_x" is
      // compared with two_x.vars.
      std::string file = std::string(c.name) + "." + subcommand;
      SCOPED_TRACE(file);
      ChildResult r = RunProgramInChild(kTool, {subcommand, c.name});
      EXPECT_EQ(r.exitCode, 0);
      EXPECT_EQ(r.err, "");
      EXPECT_EQ(r.out, testrun::ReadFile(kGolden + "/" + file));
    }
  }
}

// print in the four formats and the failure lines of both sides, against
// catalogue_golden/CASE.print-FORMAT and CASE.failures-SIDE.
TEST(AssertionsTool, PrintAndFailuresMatchGoldenOutputs) {
  // Each row holds the subcommand, its last argument and the file suffix. The case name goes
  // between the first two when the tool is run.
  const std::vector<std::vector<std::string>> runs = {
      {"print", "--user-assertion", "print-user"},
      {"print", "--inner-assertion", "print-inner"},
      {"print", "--basic-assertion", "print-basic"},
      {"print", "--primary-assertion", "print-primary"},
      {"failures", "left", "failures-left"},
      {"failures", "right", "failures-right"},
  };
  for (const std::vector<std::string> &run : runs) {
    for (const CatalogueCase &c : kCatalogue) {
      std::string file = std::string(c.name) + "." + run[2];
      SCOPED_TRACE(file);
      ChildResult r = RunProgramInChild(kTool, {run[0], c.name, run[1]});
      EXPECT_EQ(r.exitCode, 0);
      EXPECT_EQ(r.err, "");
      EXPECT_EQ(r.out, testrun::ReadFile(kGolden + "/" + file));
    }
  }
}

// Bad values for a known subcommand give status 2 and exactly that subcommand's usage line.
TEST(AssertionsTool, PrintAndFailuresArgumentErrors) {
  const std::string kPrintUsage =
      "usage: tool_assertions print CASE "
      "--user-assertion|--inner-assertion|--basic-assertion|--primary-assertion\n";
  struct Row {
    std::vector<std::string> args;
    int status;
    std::string err;
  };
  const std::vector<Row> rows = {
      {{"print", "empty", "basic"}, 2, kPrintUsage},
      {{"print", "no_such_case", "--user-assertion"}, 2, kPrintUsage},
      {{"failures", "locals", "middle"}, 2, "usage: tool_assertions failures CASE left|right\n"},
      {{"failures", "no_such_case", "left"}, 2, "usage: tool_assertions failures CASE left|right\n"},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.args[0] + " " + row.args[1] + " " + row.args[2]);
    ChildResult r = RunProgramInChild(kTool, row.args);
    EXPECT_EQ(r.exitCode, row.status);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, row.err);
  }
  // The format option goes through the verifier's option table.
  ChildResult r = RunProgramInChild(kTool, {"print", "empty", "--bogus"});
  // An unknown option ends with status 1 instead of the 2 used for usage errors, and only part of
  // the message is checked.
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_NE(r.err.find("unknown option: --bogus"), std::string::npos) << r.err;
}

// The JSON report over every case against catalogue_golden/CASE.report.
TEST(AssertionsTool, ReportMatchesGoldenOutputs) {
  for (const CatalogueCase &c : kCatalogue) {
    std::string file = std::string(c.name) + ".report";
    SCOPED_TRACE(file);
    ChildResult r = RunProgramInChild(kTool, {"report", c.name});
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out, testrun::ReadFile(kGolden + "/" + file));
  }
  ChildResult r = RunProgramInChild(kTool, {"report", "no_such_case"});
  EXPECT_EQ(r.exitCode, 2);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "usage: tool_assertions report CASE\n");
}

TEST(AssertionsTool, UsageErrors) {
  // In order: no arguments, a missing case, an unknown case, an unknown subcommand and one
  // argument too many.
  const std::vector<std::vector<std::string>> cases = {
      {}, {"vars"}, {"vars", "no_such_case"}, {"frobnicate", "empty"}, {"vars", "empty", "more"}};
  for (const std::vector<std::string> &args : cases) {
    ChildResult r = RunProgramInChild(kTool, args);
    EXPECT_EQ(r.exitCode, 2);
    // Searching backwards from position 0 can match only at the start, so this is a prefix test
    // and the rest of the subcommand list may change freely.
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err.rfind("usage: tool_assertions SUBCOMMAND CASE\nsubcommands: vars names inner", 0),
              0u)
        << r.err;
  }
}

}  // namespace

// The Coq text of every case against catalogue_golden/CASE.coq. The
// catalogue's g returns an int while its specification binds no return
// value, so the function-pointer case stops at its HoareFun term.
TEST(AssertionsTool, CoqViewMatchesGoldenOutputs) {
  for (const CatalogueCase &c : kCatalogue) {
    std::string file = std::string(c.name) + ".coq";
    SCOPED_TRACE(file);
    ChildResult r = RunProgramInChild(kTool, {"coq", c.name});
    // The output is compared before the exit code is looked at, so the failing case also needs a
    // golden file, holding whatever it printed before it stopped.
    EXPECT_EQ(r.out, testrun::ReadFile(kGolden + "/" + file));
    // The name is turned into a std::string because comparing the two C strings directly would
    // compare pointers.
    if (std::string(c.name) == "function_pointer") {
      EXPECT_EQ(r.exitCode, 1);
      EXPECT_NE(r.err.find("non-void function spec has no return variable"), std::string::npos)
          << r.err;
    } else {
      EXPECT_EQ(r.exitCode, 0);
      EXPECT_EQ(r.err, "");
    }
  }
}
