// Runs tool_exec over the whole bodies of flow_cases/ (from that folder, so
// that messages name the file as given) and compares with the golden
// outputs. Every function expected proved has a false twin in its file that
// stays unproved or stops the run; a run under the sanitizers that leaked a
// state or a runtime record would end with status 86, not the expected one.
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "tests/checker/run_helper.h"
#include "tests/common/child_run.h"

namespace {

const std::string kTool = std::string(ORVO_TOOL_DIR) + "/tool_exec";
const std::string kCases = std::string(ORVO_TEST_DATA) + "/SymExec/flow_cases";

struct FlowRun {
  const char *name;
  std::vector<std::string> args;
  const char *stem;  // golden files STEM.out and STEM.err
  int status;
};

const FlowRun kRuns[] = {
    // if/else: both returns meet the bound; the twin's strict bound does not.
    {"MaxByIfElse", {"max.c"}, "max", 1},
    // An invariant tied to a With variable carries the count to the return.
    {"CountingLoop", {"count.c"}, "count", 1},
    // A conjunct the precondition leaves open: unproved, and --full-auto stops.
    {"InvariantOpenAtEntry", {"inv_entry.c"}, "inv_entry", 0},
    {"InvariantOpenAtEntryFullAuto", {"--full-auto", "inv_entry.c"}, "inv_entry_full_auto", 1},
    // Partial invariants: the cell of p is the frame.
    {"PartialInvariant", {"partial.c"}, "partial", 0},
    // Refuted at entry: the invariant cannot be completed.
    {"PartialInvariantRefuted", {"partial_refuted.c"}, "partial_refuted", 1},
    // Without invariant the branches coming round are unmatched.
    {"LoopWithoutInvariant", {"noinv.c"}, "noinv", 1},
    // A named case the entry branch is not directed to: never "proved".
    {"UnmatchedNamedCase", {"unmatched_case.c"}, "unmatched_case", 1},
    // An Assert before a loop without invariant keeps the branch matched: the
    // third arrival stops the loop.
    {"AssertBeforeCaselessLoop", {"assert_guard.c"}, "assert_guard", 1},
    // A full Assert in the body closes a loop without invariant.
    {"AssertCutsCaselessLoop", {"assert_cut.c"}, "assert_cut", 1},
    {"SwitchFallThroughAndDefault", {"switch.c"}, "switch", 1},
    {"ForwardGoto", {"goto.c"}, "goto", 1},
    {"GotoOutOfLoopWithCompoundLiteral", {"goto_loop.c"}, "goto_loop", 1},
    {"BreakWithBlockLocals", {"break_locals.c"}, "break_locals", 1},
    {"ContinueInForAndDoWhile", {"continue.c"}, "continue", 1},
    {"ConstantConditions", {"const_if.c"}, "const_if", 1},
    {"NestedStringInit", {"string_init.c"}, "string_init", 0},
    {"VoidEarlyReturnAndFallThrough", {"void_return.c"}, "void_return", 0},
    {"NonVoidFallsOffTheEnd", {"no_value.c"}, "no_value", 1},
    {"PreAndMarkedAssert", {"marks.c"}, "marks", 1},
};

TEST(FlowTool, MatchesGoldenOutputs) {
  for (const FlowRun &run : kRuns) {
    SCOPED_TRACE(run.name);
    ChildResult r = RunProgramInChild(kTool, run.args, [] {
      if (chdir(kCases.c_str()) != 0) _exit(126);
    });
    EXPECT_EQ(r.exitCode, run.status);
    EXPECT_EQ(r.out, testrun::ReadFile(kCases + "/" + run.stem + ".out"));
    EXPECT_EQ(r.err, testrun::ReadFile(kCases + "/" + run.stem + ".err"));
  }
}

}  // namespace
