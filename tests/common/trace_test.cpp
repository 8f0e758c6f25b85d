/*
 * Checks the Markdown trace writers by capturing standard output and comparing it with exact text.
 * One table of cases drives two tests: with tracing on every case must give its text, and with the
 * switches in other positions the output must be empty, except for the one writer that needs no
 * tracing switch. The switches are global variables, so the fixture clears them after each test.
 */
#include "common/trace.h"

#include <gtest/gtest.h>

#include <string>

#include "SymExec/Paras.h"
#include "common/memory.h"

namespace {

// Sets the two switches for one test and restores them.
class TraceTest : public testing::Test {
 protected:
  void TearDown() override {
    ExecInfoOutput = 0;
    JsonOutput = 0;
  }
  static std::string Capture(void (*write)()) {
    testing::internal::CaptureStdout();
    write();
    // Pushes text still held in the stdio buffer into the capture before it is read.
    fflush(stdout);
    return testing::internal::GetCapturedStdout();
  }
};

// The writers are lambdas without captures, so they convert to plain function pointers.
struct TraceCase {
  const char *name;
  void (*write)();
  const char *want;
};

// The silent test finds the LineAlways row by its name, so renaming that row changes what is
// expected there.
const TraceCase kTraceCases[] = {
    {"HeadingLevelZero", [] { TraceHeading(0, "Function %s", "f"); }, "# Function f\n\n"},
    {"HeadingLevelOne", [] { TraceHeading(1, "x"); }, "# x\n\n"},
    {"HeadingLevelThree", [] { TraceHeading(3, "Step %d", 2); }, "### Step 2\n\n"},
    {"WriteLineNewline",
     [] {
       TraceWrite("a=%d", 1);
       TraceLine(" b");
       TraceNewline();
     },
     "a=1 b\n\n"},
    {"BlockContentWithoutLineFeed", [] { TraceBlock("c", "int x;"); }, "```c\nint x;\n```\n\n"},
    {"BlockContentWithLineFeed", [] { TraceBlock("c", "int x;\n"); }, "```c\nint x;\n```\n\n"},
    {"BlockDefaultInfo", [] { TraceBlock(nullptr, "t\n"); }, "```text\nt\n```\n\n"},
    {"BlockWithoutContent", [] { TraceBlock("c", nullptr); }, "```c\n```\n\n"},
    {"BlockPieces",
     [] {
       // The content ends in ")", so the block end has to add the line feed before the closing
       // fence.
       TraceBlockBegin("smt");
       TraceWrite("%s", "(assert p)");
       TraceBlockEnd();
     },
     "```smt\n(assert p)\n```\n\n"},
    {"BlockOwned", [] { TraceBlockOwned("c", xstrdup("y")); }, "```c\ny\n```\n\n"},
    {"PercentInContentIsText", [] { TraceBlock("c", "100%d"); }, "```c\n100%d\n```\n\n"},
    {"LineAlways", [] { TraceLineAlways("PASS %s", "f"); }, "PASS f\n"},
};

TEST_F(TraceTest, WritesMarkdownWhenEnabled) {
  ExecInfoOutput = 1;
  EXPECT_TRUE(TraceEnabled());
  for (const TraceCase &c : kTraceCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Capture(c.write), c.want);
  }
}

TEST_F(TraceTest, SilentUnlessExecInfoOnAndJsonOff) {
  struct Switches { int32_t exec_info; int32_t json; };
  // These are the three combinations other than tracing on with JSON off.
  for (Switches s : {Switches{0, 0}, Switches{1, 1}, Switches{0, 1}}) {
    SCOPED_TRACE(testing::Message() << s.exec_info << s.json);
    ExecInfoOutput = s.exec_info;
    JsonOutput = s.json;
    EXPECT_FALSE(TraceEnabled());
    for (const TraceCase &c : kTraceCases) {
      SCOPED_TRACE(c.name);
      // TraceLineAlways ignores ExecInfoOutput but not JsonOutput.
      const bool always = std::string(c.name) == "LineAlways" && s.json == 0;
      EXPECT_EQ(Capture(c.write), always ? c.want : "");
    }
  }
}

TEST_F(TraceTest, BlockEndLooksAtTheLastCharacterWritten) {
  ExecInfoOutput = 1;
  // The block's content came through another trace call ending in a line feed.
  EXPECT_EQ(Capture([] {
              TraceBlockBegin("c");
              TraceLine("a");
              TraceWrite("%s", "");  // an empty text leaves the last character as it was
              TraceBlockEnd();
            }),
            "```c\na\n```\n\n");
  // The block end itself wrote last, and its text finishes with a blank line.
  EXPECT_EQ(TraceLastChar, '\n');
}

}  // namespace
