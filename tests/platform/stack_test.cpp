#include "platform/stack.h"

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <string>

#include "tests/checker/run_helper.h"

namespace {

const std::string kTool = std::string(ORVO_TOOL_DIR) + "/tool_stack";
constexpr rlim_t kMiB = rlim_t{1} << 20;

struct StackCase {
  const char *name;
  rlim_t soft;
  rlim_t hard;  // 0: the same as soft
  const char *report;
};

// Where the work runs under each stack limit a shell may give. The work
// thread is the way out only where the hard limit leaves no room; a restart
// leaves no mark behind for the programs the work starts.
const StackCase kStackCases[] = {
    {"SmallSoftAndHardLimitUsesTheThread", 2 * kMiB, 0,
     "main thread: no\nstack limit: 2 MiB\nrestart mark: none\ndescent: done\n"},
    {"SmallSoftLimitIsRaisedOnTheMainThread", 2 * kMiB, RLIM_INFINITY,
     "main thread: yes\nstack limit: 512 MiB\nrestart mark: none\ndescent: done\n"},
    {"HardLimitJustLargeEnoughIsUsed", 8 * kMiB, 512 * kMiB,
     "main thread: yes\nstack limit: 512 MiB\nrestart mark: none\ndescent: done\n"},
    {"HardLimitBelowTheRoomUsesTheThread", 8 * kMiB, 511 * kMiB,
     "main thread: no\nstack limit: 8 MiB\nrestart mark: none\ndescent: done\n"},
    {"LargeLimitRunsAsGiven", 1024 * kMiB, 0,
     "main thread: yes\nstack limit: 1024 MiB\nrestart mark: none\ndescent: done\n"},
};

class RunOnWorkStackTest : public testing::TestWithParam<StackCase> {};

TEST_P(RunOnWorkStackTest, DeepWorkRunsWhereTheLimitLeavesRoom) {
  const StackCase &c = GetParam();
  testrun::ScratchDir dir;
  testrun::Result r = testrun::RunProgramWith({kTool}, dir.path, {"", "", c.soft, c.hard});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, c.report) << r.err;
  EXPECT_EQ(r.err, "");
}

INSTANTIATE_TEST_SUITE_P(Limits, RunOnWorkStackTest, testing::ValuesIn(kStackCases),
                         [](const testing::TestParamInfo<StackCase> &info) {
                           return std::string(info.param.name);
                         });

}  // namespace
