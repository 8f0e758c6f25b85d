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
  if (run.exitCode == 0) { EXPECT_EQ(r.err, ""); }
  EXPECT_EQ(testrun::MaskScopeAddresses(Normalized(shown)),
            testrun::MaskScopeAddresses(testrun::ReadFile(kCases + "/" + run.golden)));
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

// The solver skips the tries it knows to fail from its earlier walks; a rule
// must be tried again once another rule changed what it reads, and resume
// past a candidate erased since. Each goal has a twin whose residue stays.
TEST(StrategySolveTool, RulesAreTriedAgainAfterWhatTheyReadChanged) {
  const SolveRun runs[] = {
      // An erased proposition lets an absence check pass again (1 after 2),
      // an added fact an infer check (3 after 4), an added target atom the
      // second group of a rule (6 after 7); an absence rule (9) resumes past
      // the cell rule 8 erased.
      {"remembered.out",
       {"--c", "remembered.c", "--rules", "remembered.strategies", "--scope", "memo", "--no-core",
        "absent_again", "absent_again_other", "infer_later", "infer_later_other", "added_later",
        "added_later_other", "erased_between", "erased_between_other"},
       0},
      {"remembered_trace.out",
       {"--c", "remembered.c", "--rules", "remembered.strategies", "--scope", "memo", "--no-core",
        "--trace", "erased_between"},
       0},
      // More facts added than the source started with (its tables grow on
      // the way): each is found again by the absence check, so none is
      // added twice.
      {"remembered_many.out",
       {"--c", "remembered.c", "--rules", "remembered.strategies", "--scope", "memo", "--no-core",
        "many_added", "many_added_known"},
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

TEST(StrategySolveTool, UserRulesThatSubstituteAndInstantiate) {
  const SolveRun runs[] = {
      // substitute acts only where the source proves its equality: the
      // target x == 0 stays (and is no 0 == 0), G(x) becomes G(y) where
      // x == y; an existential gets the value its target was solved with.
      {"user_rules.out",
       {"--c", "user_rules.c", "--rules", "rules.strategies", "--scope", "checked", "--scope",
        "unchecked", "--scope", "once", "substitute_unchecked", "substitute_checked",
        "instantiate_once"},
       0},
      // A rule that would give it a second value is refused as it loads.
      {"instantiate_twice.err",
       {"--c", "user_rules.c", "--rules", "instantiate_twice.strategies", "--scope", "twice",
        "instantiate_once"},
       1},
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

// Goals over whole structs: the struct's generated rules load when the struct
// enters the goal. Each proved goal has a twin (another value, a missing
// cell, an index past the end) that keeps a residue.
TEST(StrategySolveTool, RecordRulesSolveGoalsOverWholeStructs) {
  const SolveRun runs[] = {
      // Unfold (20) against field cells, fold (22) for field cells, an
      // undefined struct unfolded (23), a defined one for an undefined one
      // (25), a zero struct required (11), one char element of an undefined
      // array field (the array-field rule).
      {"records.out",
       {"--c", "records.c", "--builtin", "--rules", "records.strategies", "--scope", "cells", "rec_unfold",
        "rec_unfold_wrong_value", "rec_fold", "rec_fold_missing_cell", "rec_undef_unfold",
        "rec_undef_unfold_other", "rec_defined_for_undef", "rec_undef_for_defined", "rec_zero",
        "rec_zero_wrong_value", "rec_char_element", "rec_char_element_past_end"},
       0},
      // Arrays of structs: one field of an element taken out (3000000), a
      // whole element taken out (101), an element returned by its cells when
      // they hold the element's value (112, post) and with another value
      // (113, the list gets the new element).
      {"records_arrays.out",
       {"--c", "records.c", "--builtin", "--rules", "records.strategies", "--scope", "cells", "--scope",
        "post", "rec_array_element", "rec_array_element_past_end", "rec_array_whole_element",
        "rec_array_whole_element_past_end", "rec_array_return_same", "rec_array_return_same_wrong_value",
        "rec_array_return", "rec_array_return_missing_cell"},
       0},
      // Rule 12 alone: zero cells fold into the target's zero struct, and
      // nothing comes back on the source.
      {"records_post.out",
       {"--c", "records.c", "--no-core", "--scope", "post", "rec_zero_post", "rec_zero_post_missing_cell",
        "rec_zero_post_wrong_value"},
       0},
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

// A rule brings the struct's predicate in; the struct's rules load and apply
// on the next pass; with --no-record-strategies they never do.
TEST(StrategySolveTool, RecordRulesWaitForTheirStruct) {
  const SolveRun runs[] = {
      {"records_bring.out",
       {"--c", "records.c", "--builtin", "--rules", "records.strategies", "--rules", "records_bring.strategies",
        "--scope", "bring", "--scope", "cells", "rec_brought_in", "rec_brought_in_other"},
       0},
      {"records_bring_off.out",
       {"--c", "records.c", "--builtin", "--rules", "records.strategies", "--rules", "records_bring.strategies",
        "--scope", "bring", "--scope", "cells", "--no-record-strategies", "rec_brought_in"},
       0},
  };
  for (const SolveRun &run : runs) Check(run);

  // In the trace: the rule that brings the struct in, then the struct's text
  // loaded, then its unfold rule.
  ChildResult r = RunProgramInChild(
      kTool, Args({"--trace", "--c", "records.c", "--builtin", "--rules", "records.strategies", "--rules",
                   "records_bring.strategies", "--scope", "bring", "--scope", "cells", "rec_brought_in"}));
  ASSERT_EQ(r.exitCode, 0);
  const size_t brought = r.out.find("Applying rule (" + kCases + "/records_bring.strategies, 1)\n");
  const size_t loaded = r.out.find("Finish parsing strategies file struct_point\n");
  const size_t unfolded = r.out.find("Applying rule (builtin/struct_point.strategies, 19)\n");
  ASSERT_NE(brought, std::string::npos);
  ASSERT_NE(loaded, std::string::npos);
  ASSERT_NE(unfolded, std::string::npos);
  EXPECT_LT(brought, loaded);
  EXPECT_LT(loaded, unfolded);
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
    if (!row.err.empty()) { EXPECT_EQ(r.err, row.err); }
    if (row.exitCode == 2) { EXPECT_EQ(r.out, ""); }
  }
}

}  // namespace
