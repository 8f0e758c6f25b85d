// Runs tool_branch over the fixtures of branch_cases/ (from that folder, so
// that messages name the file as given) and compares with the golden
// outputs. Most rows run with --check, so the printed results are the
// verdicts of the step's own check; --dispatch rows run the written
// statements through PSExec.
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "tests/checker/run_helper.h"
#include "tests/common/child_run.h"

namespace {

const std::string kTool = std::string(ORVO_TOOL_DIR) + "/tool_branch";
const std::string kCases = std::string(ORVO_TEST_DATA) + "/SymExec/branch_cases";

struct Run {
  const char *file;
  const char *option;  // "--check", "--dispatch" or null
  const char *stem;  // golden files stem.out and stem.err
  int status;
};

void ExpectRuns(const std::vector<Run> &runs) {
  for (const Run &run : runs) {
    SCOPED_TRACE(run.stem);
    std::vector<std::string> args;
    if (run.option != nullptr) args.emplace_back(run.option);
    args.emplace_back(run.file);
    ChildResult r = RunProgramInChild(kTool, args, [] {
      if (chdir(kCases.c_str()) != 0) _exit(126);
    });
    EXPECT_EQ(r.exitCode, run.status);
    EXPECT_EQ(r.out, testrun::ReadFile(kCases + "/" + run.stem + ".out"));
    EXPECT_EQ(r.err, testrun::ReadFile(kCases + "/" + run.stem + ".err"));
  }
}

TEST(BranchTool, WhichImplies) {
  ExpectRuns({
      // The local claim n > 1 => n > 0 is a which-implies witness, proved;
      // its twin n > 1 => n > 5 stays unproved; "$ other" selects nothing
      // and the state passes unchanged.
      {"implies.c", "--check", "implies", 0},
      // The claim's scopes: "core", then the target's `by` scopes.
      {"implies_scopes.c", "--check", "implies_scopes", 0},
  });
}

TEST(BranchTool, DoRunsTheScopeOfAStrategyFile) {
  ExpectRuns({
      // Only the selected branch is rewritten; the entailment from the old
      // branches to the new ones is marked proved when made and proved by
      // its check in the same scope.
      {"do.c", "--check", "do", 0},
      {"do.c", nullptr, "do.unchecked", 0},
  });
}

TEST(BranchTool, Given) {
  ExpectRuns({
      // The existential k of both branches becomes w, recorded once.
      {"given.c", "--check", "given", 0},
      {"given_self.c", "--check", "given_self", 0},
      // Each specification's copy acts on its own branches; a target list
      // of a copy that selects nothing passes.
      {"given_spec.c", "--check", "given_spec", 0},
      {"given_notfound.c", "--check", "given_notfound", 1},
      {"given_notin.c", "--check", "given_notin", 1},
      // A second Given of the name in an inner block conflicts with the
      // binding of the first.
      {"given_dup.c", "--check", "given_dup", 1},
  });
}

TEST(BranchTool, BranchName) {
  ExpectRuns({
      {"name.c", "--check", "name", 0},
      {"name_again.c", "--check", "name_again", 1},
      {"name_none.c", "--check", "name_none", 1},
      {"name_all.c", "--check", "name_all", 1},
  });
}

TEST(BranchTool, BranchClear) {
  ExpectRuns({
      // Clearing a contradictory branch: the false target and the
      // entailment to the remaining branches are proved (marked so when
      // made, confirmed by the check).
      {"clear_contradictory.c", "--check", "clear_contradictory", 0},
      {"clear_contradictory.c", nullptr, "clear_contradictory.unchecked", 0},
      // Its twin: clearing a feasible branch is never proved. Unchecked,
      // the entailment is not marked; checked, it stops the run.
      {"clear_feasible.c", nullptr, "clear_feasible.unchecked", 0},
      {"clear_feasible.c", "--check", "clear_feasible", 1},
      // Selecting nothing warns; clearing everything leaves no branch and
      // records only the false targets, both unproved.
      {"clear_edges.c", "--check", "clear_edges", 0},
  });
}

TEST(BranchTool, BranchJoin) {
  ExpectRuns({
      // Assert form: the joined state at the first selected position.
      // Partial form: the joined state keeps what both branches share.
      {"join.c", "--check", "join", 0},
      {"join_contradictory.c", "--check", "join_contradictory", 0},
      // The joint existential k stays, the private ones go with their facts.
      {"join_exists.c", "--check", "join_exists", 0},
      {"join_specs.c", "--check", "join_specs", 0},
      {"join_none.c", "--check", "join_none", 0},
      {"join_branching.c", "--check", "join_branching", 1},
      {"join_underivable.c", "--check", "join_underivable", 1},
      {"join_private_heap.c", "--check", "join_private_heap", 1},
      {"join_differ.c", "--check", "join_differ", 1},
  });
}

TEST(BranchTool, Destruct) {
  ExpectRuns({
      // Exhaustive split proved; the split with a gap at 0 is not.
      {"destruct.c", "--check", "destruct", 0},
      // Three branches, two cases: a1 b1 a2 b2 a3 b3.
      {"destruct_six.c", "--check", "destruct_six", 0},
      {"destruct_count.c", "--check", "destruct_count", 1},
      {"destruct_branching.c", "--check", "destruct_branching", 1},
      {"destruct_exists.c", "--check", "destruct_exists", 1},
  });
}

TEST(BranchTool, ThroughTheDispatcher) {
  ExpectRuns({
      // PSExec runs the handlers: the same states and checked witnesses.
      {"given.c", "--dispatch", "given.dispatch", 0},
      {"clear_contradictory.c", "--dispatch", "clear_contradictory.dispatch", 0},
      {"destruct.c", "--dispatch", "destruct.dispatch", 0},
      // Each specification's copy runs on its own branches.
      {"join_specs.c", "--dispatch", "join_specs.dispatch", 0},
      // A specification's Given whose target list selects none of its
      // branches.
      {"given_variant_target.c", "--dispatch", "given_variant_target", 1},
  });
}

// The trace lines of the steps, in order (the rest of the trace, the rule
// loading among it, is not pinned here).
TEST(BranchTool, TraceOfTheSteps) {
  struct Case {
    const char *file;
    std::vector<std::string> lines;
  };
  const Case cases[] = {
      {"clear_edges.c",
       {"#### Branch clear\n", "Target branches: `other`\n", "Total branch count: 1\n",
        "Cleared branch count: 0\n", "Remaining branch count: 1\n", "#### Branch clear\n",
        "Target branches: `all`\n", "Clear branch: `default`\n", "Clear branch: `default`\n",
        "Total branch count: 2\n", "Cleared branch count: 2\n",
        "Remaining branch count: 0\n"}},
      {"clear_contradictory.c", {"Clear branch: `both`\n", "Branch cleared\n"}},
      {"join.c", {"#### Branch join\n", "Target branches: `a c`\n", "#### Branch join\n",
                  "Target branches: `a b`\n"}},
      {"implies.c", {"#### Which Implies\n", "Finished Which Implies\n"}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.file);
    ChildResult r = RunProgramInChild(kTool, {"--exec-info", c.file}, [] {
      if (chdir(kCases.c_str()) != 0) _exit(126);
    });
    EXPECT_EQ(r.exitCode, 0);
    size_t at = 0;
    for (const std::string &line : c.lines) {
      size_t next = r.out.find(line, at);
      EXPECT_NE(next, std::string::npos) << line;
      if (next != std::string::npos) at = next + line.size();
    }
  }
}

TEST(BranchTool, UsageErrors) {
  const std::vector<std::vector<std::string>> cases = {
      {}, {"--unknown", "x.c"}, {"--full-auto", "x.c"}, {"a.c", "b.c"},
      {"--check", "--dispatch", "x.c"}};
  for (const auto &args : cases) {
    ChildResult r = RunProgramInChild(kTool, args);
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_EQ(r.err,
              "usage: tool_branch [--exec-info] [--check [--full-auto] | --dispatch] "
              "[--user-assertion] FILE\n");
  }
}

}  // namespace
