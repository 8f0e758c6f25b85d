// Runs `tool_strategy solve` over the goals and rule files of solve_cases/
// and compares with their golden outputs. Ids of generated names depend on
// the size of the prelude and show as "ID"; the fixture folder shows as
// "CASES".
#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "tests/checker/run_helper.h"
#include "tests/common/child_run.h"

namespace {

const std::string kTool = std::string(ORVO_TOOL_DIR) + "/tool_strategy";
const std::string kCases = std::string(ORVO_TEST_DATA) + "/strategy/solve_cases";

std::string Normalized(const std::string &out) {
  std::string text = out;
  for (size_t at = text.find(kCases); at != std::string::npos; at = text.find(kCases, at)) {
    text.replace(at, kCases.size(), "CASES");
  }
  text = std::regex_replace(text, std::regex("([A-Za-z])_[0-9]+"), "$1_ID");
  text = std::regex_replace(text, std::regex("(^|\n|`|, )[0-9]+ (-> |[A-Za-z])"), "$1ID $2");
  return text;
}

std::vector<std::string> Args(const std::vector<std::string> &given) {
  std::vector<std::string> args{"solve"};
  for (const std::string &a : given) {
    // A shipped text's name after --text is no file.
    bool shipped = args.back() == "--text";
    bool fixture = !shipped && a.size() > 2 &&
                   (a.find(".c") == a.size() - 2 || a.find(".strategies") != std::string::npos);
    args.push_back(fixture ? kCases + "/" + a : a);
  }
  return args;
}

struct SolveRun {
  const char *golden;
  std::vector<std::string> args;  // after "solve"; fixture names get the folder
  int exitCode;
};

// Standard output (exit 0) or standard error (a fatal end) against the golden.
void Check(const SolveRun &run) {
  SCOPED_TRACE(run.golden);
  ChildResult r = RunProgramInChild(kTool, Args(run.args));
  EXPECT_EQ(r.exitCode, run.exitCode);
  const std::string &shown = run.exitCode == 0 ? r.out : r.err;
  if (run.exitCode == 0) EXPECT_EQ(r.err, "");
  EXPECT_EQ(Normalized(shown), testrun::ReadFile(kCases + "/" + run.golden));
}

TEST(StrategySolveTool, CancellingRulesInAScopeOfTheirOwn) {
  const SolveRun runs[] = {
      // Proved goals and their false twins (another value, another cell, a
      // missing cell): the twins keep a residue that no rule removes.
      {"cancel.out",
       {"--c", "goals.c", "--rules", "cancel.strategies", "--scope", "cancel", "cancel_one",
        "cancel_keep_order", "cancel_wrong_value", "cancel_missing_cell", "cancel_two_targets",
        "cancel_two_targets_one_cell"},
       0},
      // Without the scope the rules are never tried: "core" has none.
      {"cancel_unscoped.out",
       {"--c", "goals.c", "--rules", "cancel.strategies", "cancel_one"},
       0},
      {"cancel_trace.out",
       {"--trace", "--c", "goals.c", "--rules", "cancel.strategies", "--scope", "cancel",
        "cancel_one", "cancel_missing_cell"},
       0},
  };
  for (const SolveRun &run : runs) Check(run);
}

TEST(StrategySolveTool, LastResortLevelAndLeftBinders) {
  const SolveRun runs[] = {
      // The level-199 rule of the first scope waits until the second scope
      // has nothing left; then level 0 of the first scope applies again.
      {"last_trace.out",
       {"--c", "goals.c", "--builtin", "--rules", "last.strategies", "--rules",
        "cancel.strategies", "--scope", "last", "--scope", "cancel", "--trace", "last_resort"},
       0},
      // An absense check lets the adding rule fire once; left_exist_add
      // binders come back as "left added".
      {"facts_trace.out",
       {"--c", "goals.c", "--rules", "facts.strategies", "--scope", "facts", "--trace", "bounds",
        "exist_left"},
       0},
  };
  for (const SolveRun &run : runs) Check(run);
}

TEST(StrategySolveTool, UnifyAfterTheRules) {
  const SolveRun runs[] = {
      // Nothing of the rules applies; unification cancels the cell.
      {"unify.out",
       {"--c", "goals.c", "--no-core", "--unify", "cancel_one", "cancel_missing_cell",
        "cancel_wrong_value"},
       0},
      // The rules leave nothing for unification to do.
      {"unify_after_rules.out",
       {"--c", "goals.c", "--rules", "cancel.strategies", "--scope", "cancel", "--unify",
        "cancel_one", "cancel_missing_cell"},
       0},
  };
  for (const SolveRun &run : runs) Check(run);
}

TEST(StrategySolveTool, RunawayRuleSetsStop) {
  const SolveRun runs[] = {
      {"diverge.err",
       {"--c", "goals.c", "--rules", "alternate.strategies", "--scope", "grow", "grow"},
       1},
      {"limit.err",
       {"--c", "goals.c", "--rules", "runaway.strategies", "--scope", "grow",
        "--strategy-application-limit", "20", "grow"},
       1},
      {"limit_one.err",
       {"--c", "goals.c", "--rules", "cancel.strategies", "--scope", "cancel",
        "--strategy-application-limit=1", "--no-record-strategies", "cancel_one"},
       1},
  };
  for (const SolveRun &run : runs) Check(run);
}

TEST(StrategySolveTool, ShippedCommonRulesOnCellsOfOneAddress) {
  const SolveRun runs[] = {
      // Rule 6 adds its equality once per pair of cells (a second time after
      // rule 3 instantiated the target's value), then rule 8 cancels the
      // cells: what is left of the target follows from the source. The false
      // twins: another value leaves p_v == 2, which does not follow; a cell
      // the source lacks stays.
      {"shipped_common.out",
       {"--c", "goals.c", "--text", "builtin/common.strategies", "same_address",
        "same_address_wrong_value", "cell_source_lacks"},
       0},
      // Rules 12 and 13 then drop the tags rule 6 left: the type argument it
      // instantiated has the form of a written one.
      {"shipped_tagcancel.out",
       {"--c", "goals.c", "--text", "builtin/common.strategies", "--scope", "Tagcancel",
        "same_address"},
       0},
  };
  for (const SolveRun &run : runs) Check(run);
}

TEST(StrategySolveTool, UsageAndOptionErrors) {
  const std::string kUsage =
      "usage: tool_strategy solve --c FILE.c [--rules RULEFILE]... [--text NAME]... "
      "[--scope NAME]... [--no-core] [--unify] [--trace] [--builtin] [FUNC]...\n";
  struct Row {
    const char *name;
    std::vector<std::string> args;
    int exitCode;
    std::string err;
  };
  const Row rows[] = {
      {"NoFile", {"--rules", "cancel.strategies"}, 2, kUsage},
      {"UnknownOption", {"--c", "goals.c", "--json"}, 2, kUsage},
      {"LimitWithoutValue", {"--c", "goals.c", "--strategy-application-limit"}, 2, kUsage},
      {"UnknownText",
       {"--c", "goals.c", "--text", "builtin/none.strategies", "cancel_one"},
       2,
       "tool_strategy solve: no shipped text builtin/none.strategies\n"},
      {"UnknownFunction",
       {"--c", "goals.c", "missing"},
       2,
       "tool_strategy solve: no function missing with specifications\n"},
      {"LimitOutOfRange",
       {"--c", "goals.c", "--strategy-application-limit", "0", "cancel_one"},
       1,
       ""},
      {"UnknownScope",
       {"--c", "goals.c", "--scope", "nowhere", "cancel_one"},
       1,
       "fatal error: Fail to find lib for scope:nowhere\n"},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    ChildResult r = RunProgramInChild(kTool, Args(row.args));
    EXPECT_EQ(r.exitCode, row.exitCode);
    if (!row.err.empty()) EXPECT_EQ(r.err, row.err);
    if (row.exitCode == 2) EXPECT_EQ(r.out, "");
  }
}

}  // namespace
