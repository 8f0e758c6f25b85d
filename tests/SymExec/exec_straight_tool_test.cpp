// tool_exec on straight-line bodies: every piece runs through PSExec and the
// end state meets the postconditions; outputs compared with goldens
// (standard output, and standard error where the run stops).
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/checker/run_helper.h"
#include "tests/common/child_run.h"

namespace {

std::string Dir() { return std::string(ORVO_TEST_DATA) + "/SymExec/exec_straight"; }

using testrun::ReadFile;

// Run from the corpus folder so that locations name the file alone.
ChildResult RunExec(const std::vector<std::string> &args) {
  const std::string tool = std::string(ORVO_TOOL_DIR) + "/tool_exec";
  return RunProgramInChild(tool, args, [] {
    if (chdir(Dir().c_str()) != 0) _exit(126);
  });
}

struct Row {
  const char *golden;  // NAME.out, and NAME.err when the run stops
  std::vector<std::string> args;
  int status;
};

TEST(ExecStraightToolTest, StraightLineGoldens) {
  const Row rows[] = {
      // swap: proved; its twin keeps the cells unchanged in Ensure: unproved.
      {"swap", {"swap.c"}, 0},
      {"swap_full", {"--full-auto", "swap.c"}, 1},
      // arith: the sum's range is proved only under the Require's bounds.
      {"arith", {"arith.c"}, 0},
      {"arith_full", {"--full-auto", "arith.c"}, 1},
      // arrays: the trace shows the list value of every initializer.
      {"arrays_trace", {"--trace", "arrays.c"}, 0},
      // structs: brace and expression initializers, field writes, a record
      // assignment; the twin claims a bound the Require lacks.
      {"structs", {"structs.c"}, 0},
      // incr: x++ and ++x inside expressions; the twin claims a bound.
      {"incr", {"incr.c"}, 0},
      // punned: a char write into an int cell is refused.
      {"punned", {"punned.c"}, 1},
      // loop: a loop without invariant stops the run.
      {"loop", {"loop.c"}, 1},
  };
  for (const Row &r : rows) {
    SCOPED_TRACE(r.golden);
    ChildResult c = RunExec(r.args);
    EXPECT_EQ(c.exitCode, r.status) << c.err;
    EXPECT_EQ(testrun::MaskScopeAddresses(c.out),
              testrun::MaskScopeAddresses(ReadFile(Dir() + "/" + r.golden + ".out")));
    if (r.status == 0) {
      EXPECT_EQ(c.err, "");
    } else {
      EXPECT_EQ(c.err, ReadFile(Dir() + "/" + r.golden + ".err"));
    }
  }
}

}  // namespace
