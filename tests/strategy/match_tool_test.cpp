// Runs `tool_strategy match` over the goals of match_cases/goals.c with the
// rule files beside it and compares with their golden outputs.
#include <gtest/gtest.h>

#include <map>
#include <regex>
#include <string>
#include <vector>

#include "tests/checker/run_helper.h"
#include "tests/common/child_run.h"

namespace {

const std::string kTool = std::string(ORVO_TOOL_DIR) + "/tool_strategy";
const std::string kCases = std::string(ORVO_TEST_DATA) + "/strategy/match_cases";

// Fresh variable ids depend on the prelude's size: each distinct "_ID" suffix
// shows as "_#K", K counting distinct ids in order of appearance, so equal
// and different variables stay told apart.
std::string Renumbered(const std::string &out) {
  static const std::regex kId("_([0-9]+)\\b");
  std::map<std::string, int> seen;
  std::string result;
  auto last = out.cbegin();
  for (std::sregex_iterator it(out.begin(), out.end(), kId), end; it != end; ++it) {
    result.append(last, out.cbegin() + it->position());
    auto found = seen.emplace((*it)[1].str(), static_cast<int>(seen.size()) + 1).first;
    result += "_#" + std::to_string(found->second);
    last = out.cbegin() + it->position() + it->length();
  }
  result.append(last, out.cend());
  return result;
}

TEST(StrategyMatchTool, MatchesGoldenOutputs) {
  struct Run {
    const char *func;
    const char *rules;
    const char *golden;
  };
  const Run runs[] = {
      {"cell", "cell.strategies", "cell.out"},
      // I64 cell: the I32 pattern does not match.
      {"wide", "cell.strategies", "wide.out"},
      // The right group must take g's cell, not h's, though h's comes first.
      {"globals", "global_twice.strategies", "globals.out"},
      // The float pattern skips the int cell; an int cell alone is no match.
      {"fcell", "float_cell.strategies", "fcell.out"},
      {"cell", "float_cell.strategies", "fcell_int.out"},
      // A storage type variable and a value typed by it.
      {"cell", "poly.strategies", "poly.out"},
      // A declared list{Z} bound to a Z term fails the type check.
      {"cell", "wrongtype.strategies", "wrongtype.out"},
  };
  for (const Run &run : runs) {
    SCOPED_TRACE(run.golden);
    ChildResult r = RunProgramInChild(
        kTool, {"match", "--c", kCases + "/goals.c", run.func, kCases + "/" + run.rules});
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(Renumbered(r.out), testrun::ReadFile(kCases + "/" + run.golden));
  }
}

TEST(StrategyMatchTool, UsageErrors) {
  const std::string kUsage = "usage: tool_strategy match --c FILE.c FUNC RULEFILE\n";
  struct Row {
    const char *name;
    std::vector<std::string> args;
    std::string err;
  };
  const Row rows[] = {
      {"NoArguments", {"match"}, kUsage},
      {"NoCFile", {"match", "cell", kCases + "/cell.strategies"}, kUsage},
      {"ExtraArgument",
       {"match", "--c", kCases + "/goals.c", "cell", kCases + "/cell.strategies", "x"},
       kUsage},
      {"UnknownFunction",
       {"match", "--c", kCases + "/goals.c", "missing", kCases + "/cell.strategies"},
       "tool_strategy match: no function missing with specifications\n"},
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
