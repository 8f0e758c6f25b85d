// Runs `tool_strategy unify` over the C fixtures of unify_cases/ and compares
// with their golden outputs. In traces the ids of the exist_mapping lines
// depend on the size of the prelude and show as "ID".
#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "tests/checker/run_helper.h"
#include "tests/common/child_run.h"

namespace {

// The explicit std::string is needed for the + to join: a macro that expands to a string literal
// could not be added to another literal.
const std::string kTool = std::string(ORVO_TOOL_DIR) + "/tool_strategy";
const std::string kCases = std::string(ORVO_TEST_DATA) + "/strategy/unify_cases";

// Replaces a decimal id only where it opens a line and is followed by " -> ", so "12 -> x" becomes
// "ID -> x" while numbers elsewhere stay under comparison. The captured newline is put back
// through $1, which keeps the line structure intact.
std::string WithoutIds(const std::string &out) {
  return std::regex_replace(out, std::regex("(^|\n)[0-9]+ -> "), "$1ID -> ");
}

TEST(StrategyUnifyTool, MatchesGoldenOutputs) {
  struct Run {
    std::vector<std::string> args;  // after "unify"; FILE stands for the fixture
    const char *fixture;
    const char *golden;
  };
  // The --arch 64 run shares cells.out with the plain run, so both must print the same text for
  // that fixture. The last run puts --trace after a function name, which pins that options may
  // follow positional arguments.
  const Run runs[] = {
      {{"--c", "FILE"}, "cells.c", "cells.out"},
      {{"--c", "FILE"}, "specs.c", "specs.out"},
      {{"--c", "FILE"}, "floats.c", "floats.out"},
      {{"--arch", "64", "--c", "FILE"}, "cells.c", "cells.out"},
      {{"--trace", "--c", "FILE", "one_cell", "two_cells", "no_arith"}, "cells.c",
       "cells_trace.out"},
      {{"--c", "FILE", "pred_and_spec", "--trace"}, "specs.c", "specs_trace.out"},
  };
  for (const Run &run : runs) {
    SCOPED_TRACE(run.golden);
    std::vector<std::string> args{"unify"};
    // Only an argument equal to FILE as a whole is replaced by the fixture's path.
    for (const std::string &a : run.args) args.push_back(a == "FILE" ? kCases + "/" + run.fixture : a);
    ChildResult r = RunProgramInChild(kTool, args);
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.err, "");
    // Only the tool's output is normalized, so a golden trace must already contain the literal
    // "ID" in place of its numbers.
    EXPECT_EQ(WithoutIds(r.out), testrun::ReadFile(kCases + "/" + run.golden));
  }
}

// Named functions run in the order given, and only they.
TEST(StrategyUnifyTool, NamedFunctionsInTheGivenOrder) {
  ChildResult r =
      RunProgramInChild(kTool, {"unify", "--c", kCases + "/cells.c", "alias", "one_cell"});
  EXPECT_EQ(r.exitCode, 0);
  // The newline ends the name, so a longer name starting with "alias" does not match.
  size_t alias = r.out.find("function alias\n");
  size_t one = r.out.find("function one_cell\n");
  // Both checks must stop the test, since npos is the largest size_t and a missing one_cell would
  // otherwise satisfy the order check below.
  ASSERT_NE(alias, std::string::npos);
  ASSERT_NE(one, std::string::npos);
  EXPECT_LT(alias, one);
  EXPECT_EQ(r.out.find("function two_cells"), std::string::npos);
}

TEST(StrategyUnifyTool, UsageErrors) {
  // Compared byte for byte; the same synopsis appears again in the NoCommand row, so a change to
  // it has to be made in both.
  const std::string kUsage =
      "usage: tool_strategy unify [--trace] [--arch 32|64] --c FILE.c [FUNC]...\n";
  struct Row {
    const char *name;
    std::vector<std::string> args;
    std::string err;
  };
  // An unknown function gets its own message instead of the usage text, yet shares exit code 2 and
  // the empty stdout with the other rows.
  const Row rows[] = {
      {"NoFile", {"unify"}, kUsage},
      {"UnknownOption", {"unify", "--c", kCases + "/cells.c", "--json"}, kUsage},
      {"BadArch", {"unify", "--arch", "16", "--c", kCases + "/cells.c"}, kUsage},
      {"UnknownFunction",
       {"unify", "--c", kCases + "/cells.c", "missing"},
       "tool_strategy unify: no function missing with specifications\n"},
      {"NoCommand",
       {},
       "usage:\n  tool_strategy tokens FILE\n  tool_strategy parse FILE\n"
       "  tool_strategy load [--c FILE.c] [--builtin] [--json] [--verbose] RULEFILE...\n"
       "  tool_strategy unify [--trace] [--arch 32|64] --c FILE.c [FUNC]...\n"
       "  tool_strategy match --c FILE.c FUNC RULEFILE\n"
       "  tool_strategy solve --c FILE.c [--rules RULEFILE]... [--text NAME]... [--scope NAME]... [--no-core] [--unify] [--trace] [--builtin] [FUNC]...\n"
       "  tool_strategy soundness [--c FILE.c] [--text NAME]... [OPTION]... [FILE]...\n"
       "  tool_strategy builtin [--export DIR]\n"
       "  tool_strategy load-strategy [--no-builtins] [OPTION]... PATH...\n"
       "  tool_strategy file-list [OPTION]...\n"
       "  tool_strategy record --c FILE.c [--arch 32|64] [--verbose] [--export-record-strategy-dir DIR] [STRUCT]...\n"},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    ChildResult r = RunProgramInChild(kTool, row.args);
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, row.err);
  }
}

}  // namespace
