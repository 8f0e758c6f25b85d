// The parse driver end to end through tool_driver: item streams across
// nested includes, the end-of-file brace check, the include nesting bound and
// the line-number limit.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "frontend/parse_driver.h"
#include "tests/checker/run_helper.h"
#include "tests/frontend/driver_support.h"

namespace {

using testrun::Result;
using testrun::ScratchDir;

using driver_test::Drive;

// Expected after the error line in every failing case of EndOfFileBraceCheck. The same text is
// expected with and without `--plain`, so it holds no colour codes.
const char kEofHint[] =
    "The file ended while the parser was still inside a function or block. Add a closing `}` for "
    "the most recent unmatched `{`, usually after the last statement in that block.\n";

// An include directive is reported as an item first, then the `include` line, then the header's
// own items, and only then does the including file go on. Lines count from 1 and columns from 0,
// with the end column just past the last character: `#include "a.h"` has 14 characters and spans 0
// to 14. `sub/b.h` is found next to `src/a.h`, and `T` from that header is usable as a type in
// `main.c`.
TEST(DriverTest, NestedIncludesGolden) {
  ScratchDir d;
  d.Put("src/main.c",
        "#include \"a.h\"\n"
        "T first(void);\n"
        "int main(void) {\n"
        "  return 0;\n"
        "}\n");
  d.Put("src/a.h",
        "#include \"sub/b.h\"\n"
        "typedef int T;\n");
  d.Put("src/sub/b.h", "struct S { int x; };\n");
  Result r = Drive(d, {d / "src/main.c"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out,
            "1 <d>/src/main.c:1:0-<d>/src/main.c:1:14\n"
            "include <d>/src/a.h\n"
            "1 <d>/src/a.h:1:0-<d>/src/a.h:1:18\n"
            "include <d>/src/sub/b.h\n"
            "33 <d>/src/sub/b.h:1:0-<d>/src/sub/b.h:1:20\n"
            "2 <d>/src/a.h:2:0-<d>/src/a.h:2:14\n"
            "2 <d>/src/main.c:2:0-<d>/src/main.c:2:14\n"
            "40 <d>/src/main.c:3:0-<d>/src/main.c:3:16\n"
            "8 <d>/src/main.c:4:2-<d>/src/main.c:4:11\n"
            "18 <d>/src/main.c:5:0-<d>/src/main.c:5:1\n"
            "end\n");
}

// An undefined `LIMIT` would count as 0 in `#if`, and `int ok;` would be dropped.
TEST(DriverTest, MacrosOfAHeaderStayDefinedForTheIncluder) {
  ScratchDir d;
  d.Put("m.h", "#define LIMIT 3\n");
  d.Put("main.c", "#include \"m.h\"\n#if LIMIT == 3\nint ok;\n#endif\n");
  Result r = Drive(d, {d / "main.c"});
  EXPECT_EQ(r.status, 0) << r.err;
  // The leading line feed in the pattern pins it to the start of a line, so a kind that merely
  // ends in 2 cannot match.
  EXPECT_NE(r.out.find("\n2 <d>/main.c:3:0"), std::string::npos) << r.out;
}

// Neither file yields an item, so the closing `end` line is the whole output.
TEST(DriverTest, EmptyFileAndFileWithOnlyComments) {
  ScratchDir d;
  d.Put("empty.c", "");
  d.Put("comments.c", "/* nothing */\n// here\n");
  for (const char *name : {"empty.c", "comments.c"}) {
    SCOPED_TRACE(name);
    Result r = Drive(d, {d / name});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "end\n");
  }
}

// One input with the outcome of one run; `plain` adds `--plain` to the command line.
struct EofCase {
  const char *name;
  const char *source;
  bool plain;
  int status;
  const char *err;  // exact standard error
};

// Line 1 opens a function body (not tracked: no brace is open before it),
// line 2 a block, line 3 holds a complete definition inside that block.
const char kAroundDefinition[] =
    "void outer(void) {\n"
    "  {\n"
    "    int g(void) { return 1; }\n"
    "  {\n";

const EofCase kEofCases[] = {
    {"UnclosedBodyReported", "int f(void) {\n  int x;\n", false, 1,
     "\x1b[1;31mfatal error: \x1b[0mUnexpected end of file: expected '}' to close the current "
     "function or block in <d>/t.c:1:12\n"},
    {"UnclosedBodyPlainIsTruncated", "int f(void) {\n  int x;\n", true, 0, ""},
    {"AroundDefinitionInnermost", kAroundDefinition, false, 1,
     "\x1b[1;31mfatal error: \x1b[0mUnexpected end of file: expected '}' to close the current "
     "function or block in <d>/t.c:4:2\n"},
    {"AroundDefinitionPlainHoldingBrace", kAroundDefinition, true, 1,
     "fatal error: Unexpected end of file: expected '}' to close the current function or block "
     "in <d>/t.c:2:2\n"},
};

TEST(DriverTest, EndOfFileBraceCheck) {
  for (const EofCase &c : kEofCases) {
    SCOPED_TRACE(c.name);
    ScratchDir d;
    d.Put("t.c", c.source);
    std::vector<std::string> args;
    if (c.plain) args.push_back("--plain");
    args.push_back(d / "t.c");
    Result r = Drive(d, args);
    EXPECT_EQ(r.status, c.status);
    std::string want = c.err;
    // The table leaves the hint out, so it is added for failing cases only; a passing case must
    // leave standard error empty.
    if (c.status != 0) want += kEofHint;
    EXPECT_EQ(r.err, want);
    if (c.status == 0) {
      // An accepted, truncated input must still finish its item stream, so the last four
      // characters are checked.
      EXPECT_EQ(r.out.substr(r.out.size() - 4), "end\n");
    }
  }
}

TEST(DriverTest, MissingSemicolonAtEndIsASyntaxError) {
  ScratchDir d;
  d.Put("t.c", "int x");
  Result r = Drive(d, {"--plain", d / "t.c"});
  EXPECT_EQ(r.status, 1);
  // Searching backwards from position 0 can match only at the start, which makes this a prefix
  // test. The next check names the line but leaves the column open.
  EXPECT_EQ(r.err.rfind("fatal error: ", 0), 0u) << r.err;
  EXPECT_NE(r.err.find("in <d>/t.c:1:"), std::string::npos) << r.err;
}

TEST(DriverTest, UnopenableFile) {
  ScratchDir d;
  Result r = Drive(d, {"--plain", d / "missing.c"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "fatal error: cannot open file <d>/missing.c: No such file or directory\n");
}

TEST(DriverTest, IncludeNestingIsBounded) {
  ScratchDir d;
  d.Put("self.h", "#include \"self.h\"\nint x;\n");
  // A chain of exactly 128 nested headers is fine; 129 is not.
  for (int i = 0; i < 129; i++) {
    // Files 0 to 127 each include the next one, and chain128.h ends the chain with a declaration.
    d.Put("chain" + std::to_string(i) + ".h",
          i < 128 ? "#include \"chain" + std::to_string(i + 1) + ".h\"\n" : "int deepest;\n");
  }
  // Starting at chain1.h opens headers 1 to 128, which is 128 levels. Starting at chain0.h needs
  // 129, so the include inside chain127.h, itself at level 128, is the one refused.
  d.Put("ok.c", "#include \"chain1.h\"\n");
  d.Put("deep.c", "#include \"chain0.h\"\n");
  Result self = Drive(d, {"--plain", d / "self.h"});
  EXPECT_EQ(self.status, 1);
  EXPECT_EQ(self.err,
            "fatal error: Include nesting exceeds 128 (possible unguarded cycle) in "
            "<d>/self.h:1:2\n");
  Result ok = Drive(d, {"--plain", d / "ok.c"});
  EXPECT_EQ(ok.status, 0) << ok.err;
  EXPECT_NE(ok.out.find("2 <d>/chain128.h:1:0"), std::string::npos);
  Result deep = Drive(d, {"--plain", d / "deep.c"});
  EXPECT_EQ(deep.status, 1);
  EXPECT_EQ(deep.err,
            "fatal error: Include nesting exceeds 128 (possible unguarded cycle) in "
            "<d>/chain127.h:1:9\n");
}

TEST(DriverTest, LineNumberLimit) {
  ScratchDir d;
  // The last line may carry the largest number; a line feed after it may not.
  d.Put("last.c", "#line 2147483647\nint x;");
  // `#line` numbers the line after it, so `int x;` gets 2147483647. The line feed at column 6
  // would lead to one more than a signed 32-bit number can hold, and the error points there.
  d.Put("over.c", "#line 2147483647\nint x;\nint y;\n");
  Result last = Drive(d, {"--plain", d / "last.c"});
  EXPECT_EQ(last.status, 0) << last.err;
  EXPECT_NE(last.out.find("2 <d>/last.c:2147483647:0"), std::string::npos) << last.out;
  Result over = Drive(d, {"--plain", d / "over.c"});
  EXPECT_EQ(over.status, 1);
  EXPECT_EQ(over.err,
            "fatal error: compiler limit: line number exceeds 2147483647 in "
            "<d>/over.c:2147483647:6\n");
}

// Each decimal digit becomes the character U+2080 plus that digit, most significant first, so 10
// gives U+2081 U+2080. A negative number prints as a single zero, and INT64_MAX covers the longest
// case with 19 digits.
TEST(DriverTest, SubscriptNumbers) {
  const struct {
    int64_t n;
    const char *want;
  } cases[] = {
      {0, "\u2080"},
      {7, "\u2087"},
      {10, "\u2081\u2080"},
      {1209, "\u2081\u2082\u2080\u2089"},
      {-3, "\u2080"},
      {INT64_MAX,
       "\u2089\u2082\u2082\u2083\u2083\u2087\u2082\u2080\u2083\u2086\u2088\u2085\u2084\u2087"
       "\u2087\u2085\u2088\u2080\u2087"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.n);
    testing::internal::CaptureStdout();
    PrintSubscriptNumber(c.n);
    // Standard output is buffered, so the text is pushed out before the capture is read.
    fflush(stdout);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), c.want);
  }
  testing::internal::CaptureStdout();
  // Zero has no digits to print here, whereas PrintSubscriptNumber prints one zero for it.
  PrintSubscriptDigits(0);
  fflush(stdout);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
}

}  // namespace
