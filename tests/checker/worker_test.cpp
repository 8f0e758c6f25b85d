// The worker mode of varnel: the records it writes for a unit and its fatal
// messages, run as the built binary.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "tests/checker/run_helper.h"

namespace {

using testrun::Result;
using testrun::ScratchDir;

// One record as a line: kind|file|function|spec|derivedFrom|C|S|line|impl|storage,
// where C and S stand for a non-empty canonical and signature fingerprint.
std::string DecodeRecords(const std::string &bytes, std::vector<std::string> *canonicals) {
  std::string out;
  size_t at = 0;
  // Numbers are little-endian and put together byte by byte, so the host's byte order does not
  // matter. The step through unsigned char keeps a byte of 0x80 or more from spreading its sign
  // into the higher bits. With fewer than four bytes left, at stays where it was.
  auto u32 = [&](uint32_t *v) {
    if (at + 4 > bytes.size()) return false;
    *v = static_cast<uint32_t>(static_cast<unsigned char>(bytes[at])) |
         static_cast<uint32_t>(static_cast<unsigned char>(bytes[at + 1])) << 8 |
         static_cast<uint32_t>(static_cast<unsigned char>(bytes[at + 2])) << 16 |
         static_cast<uint32_t>(static_cast<unsigned char>(bytes[at + 3])) << 24;
    at += 4;
    return true;
  };
  // A record is seven strings, each behind its length, then three numbers, with no separator. A
  // done record takes 7 * 4 + 4 + 3 * 4 = 44 bytes. One wrong length shifts everything after it.
  while (at < bytes.size()) {
    std::string fields[7];
    for (std::string &f : fields) {
      uint32_t n = 0;
      // u32 has to run first, as it moves at past the length before at + n is compared with the
      // end.
      if (!u32(&n) || at + n > bytes.size()) return out + "<truncated>";
      f = bytes.substr(at, n);
      at += n;
    }
    uint32_t nums[3];
    for (uint32_t &n : nums) {
      if (!u32(&n)) return out + "<truncated>";
    }
    // Saved before the text is reduced to C. Records without one add nothing, so an index here
    // does not count records.
    if (canonicals != nullptr && !fields[5].empty()) canonicals->push_back(fields[5]);
    out += fields[0] + "|" + fields[1] + "|" + fields[2] + "|" + fields[3] + "|" + fields[4] + "|" +
           (fields[5].empty() ? "" : "C") + "|" + (fields[6].empty() ? "" : "S") + "|" +
           std::to_string(static_cast<int32_t>(nums[0])) + "|" +
           std::to_string(static_cast<int32_t>(nums[1])) + "|" +
           std::to_string(static_cast<int32_t>(nums[2])) + "\n";
  }
  return out;
}

// The folder's path is replaced in records and run.err; canonicals keep the worker's own bytes.
struct Scan {
  Result run;
  std::string records;
  std::vector<std::string> canonicals;
};

// Runs the worker on d/unit with the given include folders; "<d>" replaces
// the folder's path in the records and messages.
Scan ScanUnit(const ScratchDir &d, const std::string &unit,
              const std::vector<std::string> &folders = {}) {
  std::vector<std::string> args = {testrun::Varnel(), "--scan-unit", d / unit, d / "rec.bin"};
  args.insert(args.end(), folders.begin(), folders.end());
  Scan s;
  s.run = testrun::RunProgram(args, d.path);
  s.records = DecodeRecords(testrun::ReadFile(d / "rec.bin"), &s.canonicals);
  for (std::string *text : {&s.records, &s.run.err}) {
    // Searching from the start again ends because the replacement does not contain the path. An
    // empty path would match for ever.
    for (size_t at; (at = text->find(d.path)) != std::string::npos;) {
      text->replace(at, d.path.size(), "<d>");
    }
  }
  return s;
}

const char kDone[] = "done|||||||0|0|0\n";

// In the expected lines impl is 1 for a definition and 0 for a prototype; storage is 1 for extern,
// 2 for static, otherwise 0.
struct RecordCase {
  const char *name;
  const char *source;
  const char *records;  // after the unit's own "file" record, before "done"
};

// The typedef cases test scopes through the parser: T after(void) parses only if T names a type
// again, so a scope that ends too late stops the unit instead of giving a wrong record. Lines are
// those where the function or spec starts: in NamedAndDerivedSpecs sq is on 1, main on 2 and weak
// on 5.
const RecordCase kRecordCases[] = {
    {"DefinitionWithOneSpec",
     "int inc(int x)\n"
     "  /*@ Require 0 <= x && x < 100\n"
     "      Ensure __return == x + 1 */\n"
     "{\n"
     "  return x + 1;\n"
     "}\n",
     "function|<d>/u.c|inc||||S|1|1|0\n"
     "spec|<d>/u.c|inc|||C|S|2|1|0\n"},
    {"PrototypeInsideBodyIsNotRecorded",
     "int f(void) {\n"
     "  int helper(int);\n"
     "  return helper(1);\n"
     "}\n",
     "function|<d>/u.c|f||||S|1|1|0\n"},
    {"FileScopePrototype", "extern int g(int a, char *b);\nstatic int h(void);\n",
     "function|<d>/u.c|g||||S|1|0|1\n"
     "function|<d>/u.c|h||||S|2|0|2\n"},
    {"PointerToFunctionAndObjectsAreSkipped",
     "int (*fp)(int);\nint x, *px;\nint *make(void), arr[3];\n",
     "function|<d>/u.c|make||||S|3|0|0\n"},
    {"NamedAndDerivedSpecs",
     "int sq(int x)\n"
     "  /*@ main\n"
     "      Require 0 <= x && x < 100\n"
     "      Ensure __return == x * x */\n"
     "  /*@ weak <= main\n"
     "      Require 0 <= x && x < 100\n"
     "      Ensure 0 <= __return */\n"
     "  ;\n",
     "function|<d>/u.c|sq||||S|1|0|0\n"
     "spec|<d>/u.c|sq|main||C|S|2|0|0\n"
     "spec|<d>/u.c|sq|weak|main|C|S|5|0|0\n"},
    {"TypedefUsedInTheNextDeclaration", "typedef int T;\nT f(T a);\n",
     "function|<d>/u.c|f||||S|2|0|0\n"},
    {"TypedefInsideABlockIsGoneAfterIt",
     "int U;\n"
     "int f(void) {\n"
     "  { typedef int U; U local = 0; (void)local; }\n"
     "  return U;\n"
     "}\n",
     "function|<d>/u.c|f||||S|2|1|0\n"},
    {"ParameterShadowsTypedef", "typedef int T;\nint f(int T) { return T; }\n",
     "function|<d>/u.c|f||||S|2|1|0\n"},
    {"LocalShadowsTypedef",
     "typedef int T;\n"
     "int f(void) {\n"
     "  int T = 1;\n"
     "  { return T + 1; }\n"
     "}\n"
     "T after(void);\n",
     "function|<d>/u.c|f||||S|2|1|0\n"
     "function|<d>/u.c|after||||S|6|0|0\n"},
    {"LocalsOfOneFunctionDoNotOutliveIt",
     "typedef int T;\n"
     "int f(int T) { int U = T; { typedef int W; W w = U; return w; } }\n"
     "typedef int U;\n"
     "T g(U x) { T y = x; { int T = y; return T; } }\n"
     "typedef int W;\n"
     "U h(T a) { W v = a; int U = v; return U; }\n"
     "W k(U, T);\n",
     "function|<d>/u.c|f||||S|2|1|0\n"
     "function|<d>/u.c|g||||S|4|1|0\n"
     "function|<d>/u.c|h||||S|6|1|0\n"
     "function|<d>/u.c|k||||S|7|0|0\n"},
    {"ForInitHidesTypedef",
     "typedef int T;\nvoid h(void) { for (int T = 0; T < 3; T++) { } }\nT after(void);\n",
     "function|<d>/u.c|h||||S|2|1|0\n"
     "function|<d>/u.c|after||||S|3|0|0\n"},
    {"ForInitScopeEndsWithTheLoopBody",
     "typedef int T;\n"
     "void h(void) {\n"
     "  for (int T = 0, U = 3; T < U; T++) { T--; }\n"
     "  T a = 0;\n"
     "  for (int T = 0; T < 3; T++) T--;\n"
     "  T b = a;\n"
     "  for (long T = 0; T < 3; T++) switch (T) { default: T++; }\n"
     "  T c = b;\n"
     "  for (int i = 0; i < 1; i++) for (int T = i; T < 2; T++) if (T) T--;\n"
     "  (void)c;\n"
     "}\n"
     "T after(void);\n",
     "function|<d>/u.c|h||||S|2|1|0\n"
     "function|<d>/u.c|after||||S|12|0|0\n"},
    {"ForInitInsideAnotherLoopBody",
     "typedef int T;\n"
     "void h(void) {\n"
     "  while (1) for (T i = 0; i < 2; i++) { int T = i; (void)T; }\n"
     "  { T d = 0; (void)d; }\n"
     "}\n",
     "function|<d>/u.c|h||||S|2|1|0\n"},
    // Annotations inside a macro call stop the unit (the compiler drops
    // them); two verbatim texts in a row are still read.
    {"TwoRawTextsInARow",
     "#define M(x) x\n"
     "/*@ Definition Coq a */ /*@ Definition Coq b */\n"
     "int f(void);\n",
     "function|<d>/u.c|f||||S|3|0|0\n"},
    {"SwitchAndElseBlocksBalance",
     "int f(int x) {\n"
     "  switch (x) { case 1: { return 1; } default: break; }\n"
     "  if (x) { x = 2; } else { x = 3; }\n"
     "  return x;\n"
     "}\n"
     "int g(void);\n",
     "function|<d>/u.c|f||||S|1|1|0\n"
     "function|<d>/u.c|g||||S|6|0|0\n"},
};

TEST(WorkerTest, Records) {
  for (const RecordCase &c : kRecordCases) {
    SCOPED_TRACE(c.name);
    ScratchDir d;
    d.Put("u.c", c.source);
    Scan s = ScanUnit(d, "u.c");
    EXPECT_EQ(s.run.status, 0) << s.run.err;
    EXPECT_EQ(s.run.err, "");
    // Comparing the whole text also fixes the order and rules out extra records, which is how the
    // skipped objects and inner prototypes are tested.
    EXPECT_EQ(s.records, std::string("file|<d>/u.c||||||0|0|0\n") + c.records + kDone);
  }
}

// f and g differ in names alone, h also in the bound 1 instead of 0, so a fingerprint that ignored
// the condition would fail the last check.
TEST(WorkerTest, RenamedParametersGiveTheSameCanonicalText) {
  ScratchDir d;
  d.Put("u.c",
        "int f(int a) /*@ Require a > 0 Ensure __return == a */;\n"
        "int g(int b) /*@ Require b > 0 Ensure __return == b */;\n"
        "int h(int b) /*@ Require b > 1 Ensure __return == b */;\n");
  Scan s = ScanUnit(d, "u.c");
  ASSERT_EQ(s.canonicals.size(), 3u) << s.run.err;
  EXPECT_EQ(s.canonicals[0], s.canonicals[1]);
  EXPECT_NE(s.canonicals[0], s.canonicals[2]);
}

// Each inclusion writes a file record, even when the guard then leaves the header empty;
// from_header therefore appears once, between two records for h.h.
TEST(WorkerTest, GuardedHeaderIncludedTwice) {
  ScratchDir d;
  d.Put("inc/h.h", "#ifndef H_H\n#define H_H\nint from_header(void);\n#endif\n");
  d.Put("src/u.c", "#include \"h.h\"\n#include \"h.h\"\nint mine(void);\n");
  Scan s = ScanUnit(d, "src/u.c", {d / "inc"});
  EXPECT_EQ(s.run.status, 0) << s.run.err;
  EXPECT_EQ(s.records,
            "file|<d>/src/u.c||||||0|0|0\n"
            "file|<d>/inc/h.h||||||0|0|0\n"
            "function|<d>/inc/h.h|from_header||||S|3|0|0\n"
            "file|<d>/inc/h.h||||||0|0|0\n"
            "function|<d>/src/u.c|mine||||S|3|0|0\n" +
                std::string(kDone));
}

// Here the unit, the record file and the include folder are all relative, so the shell changes
// into the scratch folder first.
TEST(WorkerTest, IncludeFolderWithoutTrailingSeparatorAndRelativeFolder) {
  ScratchDir d;
  d.Put("inc/h.h", "int from_header(void);\n");
  d.Put("u.c", "#include \"h.h\"\n");
  // Relative include folders are taken from the worker's working folder.
  Result r = testrun::RunProgram(
      {"/bin/sh", "-c",
       "cd '" + d.path + "' && '" + testrun::Varnel() + "' --scan-unit u.c rec.bin inc"},
      d.path);
  EXPECT_EQ(r.status, 0) << r.err;
  std::string records = DecodeRecords(testrun::ReadFile(d / "rec.bin"), nullptr);
  // The text still holds the real path. A match shows that inc was made absolute and joined to h.h
  // with a separator.
  EXPECT_NE(records.find("file|" + d.path + "/inc/h.h|"), std::string::npos) << records;
}

struct FatalCase {
  const char *name;
  const char *source;
  const char *err;  // exact standard error, colour escapes included
};

// A macro because adjacent string literals are joined at compile time, which a constant array
// would not allow.
#define FATAL "\x1b[1;31mfatal error: \x1b[0m"

// Lines count from 1 and columns from 0, so g behind two spaces in NestedDefinition is at 2:2.
// UnclosedBlock has one closing brace for two open blocks, the function's and the one Begin opens,
// and its text ends after four line feeds, at 5:0.
const FatalCase kFatalCases[] = {
    {"UnclosedBlock", "int f(int x) {\n  /*@ Begin else */\n  return x;\n}\n",
     FATAL "Unclosed function or block in varnel in <d>/u.c:5:0\n"},
    {"UnmatchedClosingBlock", "int x;\n}\n",
     FATAL "Unmatched closing block in varnel in <d>/u.c:2:0\n"},
    {"NestedDefinition", "void f(void) {\n  int g(void) { return 1; }\n}\n",
     FATAL "Nested function definition in varnel in <d>/u.c:2:2\n"},
    {"BlockScopeSpec",
     "void f(void) {\n  int g(int x) /*@ Require x > 0 Ensure __return > 0 */;\n}\n",
     FATAL "Block-scope function specs are not supported by varnel in <d>/u.c:2:2\n"},
    {"NotAFunctionDeclarator", "int x /*@ Require 1 == 1 Ensure 1 == 1 */;\n",
     FATAL "Expected function declarator in varnel in <d>/u.c:1:0\n"},
    {"PointerToFunctionWithSpec", "int (*fp)(int a) /*@ Require a > 0 Ensure 1 == 1 */;\n",
     FATAL "Expected function declarator in varnel in <d>/u.c:1:0\n"},
    {"UnguardedSelfInclude", "#include \"u.c\"\n",
     FATAL "Include nesting exceeds 128 (possible unguarded cycle) in <d>/u.c:1:0\n"},
};

TEST(WorkerTest, FatalMessages) {
  for (const FatalCase &c : kFatalCases) {
    SCOPED_TRACE(c.name);
    ScratchDir d;
    d.Put("u.c", c.source);
    Scan s = ScanUnit(d, "u.c");
    EXPECT_EQ(s.run.status, 1);
    EXPECT_EQ(s.run.err, c.err);
    // A failed unit may leave records behind; the absent done record marks the file as incomplete.
    EXPECT_EQ(s.records.find("done|"), std::string::npos);
  }
}

// The fault lies in an argument and not in the source, so the message has no file or line.
TEST(WorkerTest, UnresolvableIncludeFolder) {
  ScratchDir d;
  d.Put("u.c", "int f(void);\n");
  Scan s = ScanUnit(d, "u.c", {""});
  EXPECT_EQ(s.run.status, 1);
  EXPECT_EQ(s.run.err, FATAL "Cannot resolve include directory \n");
}

// /dev/full opens normally, but writing to it fails for lack of space. Short records can wait in
// the output buffer, so the failure may come only at the final flush or close, which has to be
// checked too.
TEST(WorkerTest, FailedWrite) {
  ScratchDir d;
  d.Put("u.c", "int f(void);\n");
  Result r =
      testrun::RunProgram({testrun::Varnel(), "--scan-unit", d / "u.c", "/dev/full"}, d.path);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, FATAL "Cannot write varnel worker output\n");
}

// The folders on the path do not exist. The status is 2, apart from the 1 of a fatal error in a
// unit.
TEST(WorkerTest, RecordFileThatCannotBeOpened) {
  ScratchDir d;
  d.Put("u.c", "int f(void);\n");
  Result r = testrun::RunProgram(
      {testrun::Varnel(), "--scan-unit", d / "u.c", d / "no/such/folder/rec.bin"}, d.path);
  EXPECT_EQ(r.status, 2);
}

// Chain("+", 3) gives 1+1+1; a count below 2 gives 1. The operators used here group to the left,
// so each further term adds a level to the tree.
std::string Chain(const char *op, int terms) {
  std::string out = "1";
  for (int i = 1; i < terms; i++) out += std::string(op) + "1";
  return out;
}

// The deepest trees the parser accepts go through release, rendering and
// fingerprinting in the worker, whose frames are larger under the sanitizers.
// An array size counts towards its declarator's limit of 1000 levels: 997
// levels of size, the array, the parameter's adjustment and f's level.
TEST(WorkerTest, DeepestTreesAreRecorded) {
  ScratchDir d;
  d.Put("u.c", "int v = " + Chain("+", 10000) + ";\n" +
                   "int f(int a[" + Chain("-", 997) + "])\n" +
                   "  /*@ Require " + Chain(" && ", 10000) + "\n" +
                   "      Ensure " + std::string(9999, '!') + "emp */;\n");
  Scan s = ScanUnit(d, "u.c");
  EXPECT_EQ(s.run.status, 0) << s.run.err.substr(0, 2000);
  EXPECT_EQ(s.records,
            "file|<d>/u.c||||||0|0|0\n"
            "function|<d>/u.c|f||||S|2|0|0\n"
            "spec|<d>/u.c|f|||C|S|3|0|0\n" +
                std::string(kDone));
}

// What used to overflow the worker's stack now stops at the nesting bound
// (the expansion bound has its own test in the preprocessor's tests).
TEST(WorkerTest, HostileNestingAndExpansionStopWithAMessage) {
  // Each macro adds the one before it to itself, so A20 expands to 2^20 = 1,048,576 ones. With no
  // parentheses in the bodies this is one flat chain and not a balanced tree of 20 levels, so it
  // exceeds the limit.
  std::string doubling = "#define A0 1\n";
  for (int k = 1; k <= 20; k++) {
    doubling += "#define A" + std::to_string(k) + " A" + std::to_string(k - 1) + "+A" +
                std::to_string(k - 1) + "\n";
  }
  const struct {
    const char *name;
    std::string source;
    std::string err;
  } cases[] = {
      {"LongSum", "int v = " + Chain("+", 300000) + ";\n",
       FATAL "Expression nesting is deeper than the limit of 10000 levels in <d>/u.c:1:20007\n"},
      {"LongRequire",
       "int f(int x) /*@ Require " + Chain(" && ", 600000) + " Ensure emp */;\n",
       FATAL "Annotation nesting is deeper than the limit of 10000 levels in <d>/u.c:1:50027\n"},
      {"NestedDoublingMacros", doubling + "int v = A20;\n",
       FATAL "Expression nesting is deeper than the limit of 10000 levels in <d>/u.c:22:8\n"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    ScratchDir d;
    d.Put("u.c", c.source);
    Scan s = ScanUnit(d, "u.c");
    EXPECT_EQ(s.run.status, 1);
    EXPECT_EQ(s.run.err, c.err);
  }
}

// Whatever the bytes, the worker ends with 0 or 1 and says why on 1.
TEST(WorkerTest, MalformedInputsNeverCrash) {
  std::string deep_parens =
      "int f(void) { return " + std::string(5000, '(') + "1" + std::string(5000, ')') + "; }\n";
  std::string deep_blocks = "int f(void) " + std::string(3000, '{') + std::string(3000, '}') + "\n";
  std::string deep_conditionals;
  for (int i = 0; i < 200; i++) deep_conditionals += "#if 1\n";
  std::string binary;
  // Appending single characters keeps the NUL that comes first.
  for (int i = 0; i < 256; i++) binary += static_cast<char>(i);
  std::string long_line(100000, 'a');
  // NulInside needs its length, 6 + 1 + 6 + 1 = 14; without it the string would end at the NUL.
  const struct {
    const char *name;
    std::string text;
  } cases[] = {
      {"BinaryBytes", binary},
      {"NulInside", std::string("int x;\0int y;\n", 14)},
      {"UnterminatedComment", "int x; /* never closed\n"},
      {"UnterminatedAnnotation", "int f(void) /*@ Require 1 == 1\n"},
      {"UnterminatedString", "char *s = \"never closed\n"},
      {"UnterminatedChar", "char c = 'x\n"},
      {"DeepParentheses", deep_parens},
      {"DeepBlocks", deep_blocks},
      {"DeepConditionals", deep_conditionals},
      {"UnterminatedConditional", "#ifdef X\nint x;\n"},
      {"LongIdentifier", "int " + long_line + ";\n"},
      {"StrayElse", "#else\n"},
      {"OnlyBraces", "}}}{{{"},
      {"CarriageReturnsOnly", "int\rx;\r"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    ScratchDir d;
    d.Put("u.c", c.text);
    Scan s = ScanUnit(d, "u.c");
    EXPECT_TRUE(s.run.status == 0 || s.run.status == 1) << s.run.status << " " << s.run.err;
    // The table leaves open which status a case gives, but each needs its proof: a message for 1,
    // a done record for 0.
    if (s.run.status == 1) {
      EXPECT_NE(s.run.err.find("fatal error: "), std::string::npos) << s.run.err;
    } else {
      EXPECT_NE(s.records.find("done|"), std::string::npos);
    }
  }
}

}  // namespace
