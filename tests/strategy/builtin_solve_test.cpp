// The shipped rules deciding goals end to end: `tool_strategy solve
// --pipeline` reads builtin_solve/goals.c as the pipeline does (the fixed
// texts and the array texts of the element types in use are loaded by the
// dispatcher) and solves each goal with no rule file of its own. The outputs
// are compared with the goldens; each goal's residue is judged against its
// row (every goal expected proved next to its false twin), and the rules the
// trace shows applied are checked in order.
#include <gtest/gtest.h>

#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "tests/checker/run_helper.h"
#include "tests/common/child_run.h"

namespace {

const std::string kTool = std::string(ORVO_TOOL_DIR) + "/tool_strategy";
const std::string kCases = std::string(ORVO_TEST_DATA) + "/strategy/builtin_solve";

enum Want {
  kProved,    // nothing of the target is left
  kPureLeft,  // only propositions of the target are left (for the SMT checks)
  kUnproved,  // separation atoms or a false proposition are left
};

struct Row {
  const char *function;
  Want want;
  const char *rules;  // the rules applied, in order: "TEXT RULE, ..."
};

struct Group {
  const char *golden;
  std::vector<std::string> scopes;  // solve arguments before the functions
  std::vector<Row> rows;
};

const std::vector<Group> kGroups = {
    {"core.out",
     {},
     {
         {"cell_exists", kProved, "common 6, common 3, common 1, common 6, common 1, common 7"},
         {"cell_other_value", kUnproved, "common 6, common 8"},
         {"defined_for_undefined", kProved, "common 9"},
         {"undefined_for_defined", kUnproved, ""},
         {"undefined_elsewhere", kUnproved, "common 14"},
         {"array_undefined_cell", kProved,
          "common 14, int_array 1, common 3, common 1, int_array 5"},
         {"array_undefined_cell_past_end", kUnproved, "common 14"},
         // The duplicate is reported by a target no rule removes.
         {"duplicate_cells", kUnproved, "common 6, common 1, common 6, common 15, common 7"},
         {"distinct_cells", kProved, "common 6, common 1, common 6, common 1, common 7, common 7"},
         {"nbits_positive", kProved, "common 23"},
         {"nbits_zero", kUnproved, ""},
         {"array_take", kProved, "int_array 1, common 3, common 1, int_array 5"},
         {"array_take_past_end", kUnproved, ""},
         {"seg_join", kProved, "int_array 8, common 1"},
         {"seg_join_unordered", kUnproved, ""},
         {"seg_split", kPureLeft, "int_array 9"},
         {"seg_split_unordered", kUnproved, ""},
         {"literal_same", kProved, "string_literal 6, common 1"},
         {"literal_other_text", kUnproved, "string_literal 6"},
         {"literal_cell", kUnproved, ""},
         {"literal_cell_past_end", kUnproved, ""},
     }},
    {"post.out",
     {"--scope", "post"},
     {
         {"array_return", kProved, "int_array 2, int_array 4, common 1"},
         {"array_return_new", kProved, "int_array 3, int_array 4, common 1"},
         {"array_return_new_lost", kUnproved, "int_array 3, int_array 4"},
     }},
    // Without core the cells stay and the local rules add each range fact
    // once; a known fact is not added again.
    {"local.out",
     {"--no-core", "--scope", "local"},
     {
         {"range_facts", kUnproved, "common 19, common 20, common 21, common 22"},
         {"range_facts_known", kUnproved, "common 20"},
     }},
};

ChildResult Solve(const Group &group, bool trace) {
  std::vector<std::string> args = {"solve", "--pipeline", "--c", kCases + "/goals.c"};
  if (trace) args.push_back("--trace");
  args.insert(args.end(), group.scopes.begin(), group.scopes.end());
  for (const Row &row : group.rows) args.push_back(row.function);
  return RunProgramInChild(kTool, args);
}

std::vector<std::string> Lines(const std::string &text) {
  std::vector<std::string> lines;
  std::stringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// The residual target printed for each function.
std::map<std::string, std::string> Targets(const std::string &out) {
  std::map<std::string, std::string> targets;
  std::string function;
  std::string *target = nullptr;
  for (const std::string &line : Lines(out)) {
    if (line.rfind("function ", 0) == 0) {
      function = line.substr(9);
      target = nullptr;
    } else if (line == "target:") {
      target = &targets[function];
    } else if (target != nullptr && !line.empty()) {
      *target += (target->empty() ? "" : "\n") + line;
    }
  }
  return targets;
}

// "TEXT RULE, ..." per function from the "Applying rule" lines of the trace.
std::map<std::string, std::string> AppliedRules(const std::string &out) {
  std::map<std::string, std::string> applied;
  std::string function;
  const std::string prefix = "Applying rule (builtin/";
  for (const std::string &line : Lines(out)) {
    if (line.rfind("function ", 0) == 0) {
      function = line.substr(9);
      applied[function];
    } else if (line.rfind(prefix, 0) == 0) {
      size_t dot = line.find(".strategies, ", prefix.size());
      std::string text = line.substr(prefix.size(), dot - prefix.size());
      std::string rule = line.substr(dot + 13, line.size() - dot - 14);
      std::string &list = applied[function];
      list += (list.empty() ? "" : ", ") + text + " " + rule;
    }
  }
  return applied;
}

TEST(BuiltinSolve, GoalsAgainstTheShippedRules) {
  for (const Group &group : kGroups) {
    SCOPED_TRACE(group.golden);
    ChildResult r = Solve(group, false);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out, testrun::ReadFile(kCases + "/" + group.golden));
    std::map<std::string, std::string> targets = Targets(r.out);
    for (const Row &row : group.rows) {
      SCOPED_TRACE(row.function);
      ASSERT_EQ(targets.count(row.function), 1u);
      const std::string &target = targets[row.function];
      switch (row.want) {
        case kProved:
          EXPECT_EQ(target, "emp");
          break;
        case kPureLeft:
          EXPECT_NE(target, "emp");
          EXPECT_EQ(target.find('*'), std::string::npos) << target;
          EXPECT_EQ(target.find("Array."), std::string::npos) << target;
          break;
        case kUnproved:
          EXPECT_NE(target, "emp");
          break;
      }
    }
  }
}

TEST(BuiltinSolve, RulesAppliedInOrder) {
  for (const Group &group : kGroups) {
    SCOPED_TRACE(group.golden);
    ChildResult r = Solve(group, true);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    std::map<std::string, std::string> applied = AppliedRules(r.out);
    for (const Row &row : group.rows) {
      SCOPED_TRACE(row.function);
      EXPECT_EQ(applied[row.function], row.rules);
    }
  }
}

// Without --pipeline the C file is read with the syntax-only switch on:
// nothing is loaded and no rule applies.
TEST(BuiltinSolve, SyntaxOnlyReadingLoadsNoRules) {
  ChildResult r = RunProgramInChild(kTool, {"solve", "--c", kCases + "/goals.c", "cell_exists"});
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(r.out, "function cell_exists\nresult: solved\nexist v -> none\nsource:\n*p == 7\n\ntarget:\n*p == *p\n\n");
}

}  // namespace
