// Nesting up to the documented limits, run through the built programs with a
// small stack: tool_verify and varnel run their work on a stack of their own
// (platform/stack.h), so a shell's `ulimit -s 2048` cannot end a run that the
// limits allow. In the sanitizer build, whose frames are larger, this is the
// deepest the tools are ever asked to go.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/checker/run_helper.h"

namespace {

using testrun::Repeat;

const std::string kTool = std::string(ORVO_TOOL_DIR) + "/tool_verify";
constexpr rlim_t kSmallStack = 2048 * 1024;

const std::string kHead = "int f(int x) /*@ Require 0 <= x && x <= 100 Ensure __return == x */ { ";

struct DeepCase {
  const char *name;
  std::string src;
  std::string result;  // the last line of standard output
  int status;
};

// Each shape at the deepest the limits allow (one level more is the limit's
// own error, tested with the parser), except the two chains of branches:
// every level is one more path to verify, and the time their paths take
// grows with the square of the depth (minutes at 10,000 levels in a
// sanitizer build), so they stand at 2,000 levels, where a sanitizer build
// overflows a 2 MB main stack.
std::vector<DeepCase> DeepCases() {
  return {
      {"NestedBlocks", kHead + Repeat("{", 9999) + Repeat("}", 9999) + " return x; }\n",
       "RESULT: proved", 0},
      {"NotChainInRequire",
       "int f(int x) /*@ Require " + Repeat("!", 9996) +
           "(x == 1000) && 0 <= x Ensure __return == x */ { return x; }\n",
       "RESULT: proved", 0},
      {"NotChainInRequireFalseTwin",
       "int f(int x) /*@ Require " + Repeat("!", 9996) +
           "(x == 1000) && 0 <= x Ensure __return == x + 1 */ { return x; }\n",
       "RESULT: unproved", 2},
      {"NestedIf", kHead + Repeat("if (x > 0) ", 2000) + "; return x; }\n", "RESULT: proved", 0},
      {"ElseIfChain",
       kHead + "if (x == 0) {} " + Repeat("else if (x == 1) {} ", 2000) + "return x; }\n",
       "RESULT: proved", 0},
      {"ElseIfChainFalseTwin",
       "int f(int x) /*@ Require 0 <= x && x <= 100 Ensure __return == 0 */ { if (x == 0) {} " +
           Repeat("else if (x == 1) {} ", 2000) + "return x; }\n",
       "RESULT: failed", 1},
  };
}

std::string LastLine(const std::string &out) {
  std::string text = out;
  if (!text.empty() && text.back() == '\n') text.pop_back();
  return text.substr(text.rfind('\n') == std::string::npos ? 0 : text.rfind('\n') + 1);
}

TEST(DeepNestingToolTest, ShapesAtTheLimitPassOnASmallStack) {
  testrun::ScratchDir dir;
  for (const DeepCase &c : DeepCases()) {
    SCOPED_TRACE(c.name);
    dir.Put("deep.c", c.src);
    testrun::Result r =
        testrun::RunProgramWith({kTool, dir / "deep.c"}, dir.path, {"", "", kSmallStack});
    EXPECT_EQ(LastLine(r.out), c.result) << r.err;
    EXPECT_EQ(r.status, c.status) << r.err;
  }
}

// varnel's worker parses the same nesting: on the work thread when the hard
// limit is as small as the soft one, and on the main thread, started again
// with room, when only the soft limit is small.
TEST(DeepNestingToolTest, VarnelOnASmallStack) {
  testrun::ScratchDir dir;
  dir.Put("src/deep.c", "int f(int x) { " + Repeat("{", 9999) + Repeat("}", 9999) +
                            Repeat("if (x) ", 9998) + "; return x; }\n");
  for (rlim_t hard : {kSmallStack, RLIM_INFINITY}) {
    SCOPED_TRACE(hard == RLIM_INFINITY ? "hard limit unlimited" : "hard limit 2 MB");
    testrun::Result r = testrun::RunProgramWith({testrun::Varnel(), dir / "src"}, dir.path,
                                                {"", "", kSmallStack, hard});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out,
              "PASS: 0/0 specs verified by declaration coverage; 1 files, 1 translation units, 0 "
              "issues.\nProof scripts were not checked.\n");
  }
}

}  // namespace
