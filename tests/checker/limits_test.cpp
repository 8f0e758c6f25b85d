// The bounds on hostile input that the README lists, each at its limit and
// one past it, through the built tool_verify and varnel: at the limit both
// take the unit; one past it tool_verify stops with the limit's message and
// varnel reports it as the unit's error, except for the limits the verifier
// alone applies, which varnel never meets. The units are generated into each
// case's own folder.
#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <thread>

#include "tests/checker/run_helper.h"

namespace {

using testrun::Repeat;
using testrun::Result;
using testrun::ScratchDir;

// The function every unit gives both programs to prove or to cover.
const char kSpecified[] = "int f(void) /*@ Require emp Ensure emp */ { return 0; }\n";

std::string WithSpecified(const std::string &text) { return text + kSpecified; }

// n blocks inside a body.
std::string NestedBlocks(int n) {
  return WithSpecified("int g(void) { " + std::string(n, '{') + std::string(n, '}') +
                       " return 0; }\n");
}

// An if with n `else if` arms.
std::string ElseIfChain(int n) {
  return WithSpecified("int g(int x) { if (x) return 0; " + Repeat("else if (x) return 0; ", n) +
                       "return 1; }\n");
}

// typedef int *T1; typedef T1 *T2; ...: Tn has n levels.
std::string TypedefChain(int n) {
  std::string text = "typedef int *T1;\n";
  for (int i = 2; i <= n; i++) {
    text += "typedef T" + std::to_string(i - 1) + " *T" + std::to_string(i) + ";\n";
  }
  return WithSpecified(text + "T" + std::to_string(n) + " g;\n");
}

struct LimitCase {
  const char *name;
  std::string (*unit)(int n);  // a unit with n of what the limit counts
  int limit;
  const char *message;  // the fatal error one past the limit
  bool varnel_stops;    // false: a limit of the verifier's alone
  // 1: u.c includes h/h1.h, which includes h2.h, ..., down to hn.h.
  int headers = 0;
};

void PrintTo(const LimitCase &c, std::ostream *os) { *os << c.name; }

const LimitCase kLimitCases[] = {
    // An operator is a level above its operands, so a chain without
    // parentheses is a level deeper per operator.
    {"ChainOfPlus",
     [](int n) { return WithSpecified("int g(int x) { return x" + Repeat(" + 0", n) + "; }\n"); },
     9999, "Expression nesting is deeper than the limit of 10000 levels", true},
    {"Parentheses",
     [](int n) {
       return WithSpecified("int g(int x) { return " + std::string(n, '(') + "x" +
                            std::string(n, ')') + "; }\n");
     },
     9999, "Expression nesting is deeper than the limit of 10000 levels", true},
    {"RequireOfComparisons",
     [](int n) {
       std::string terms = "x == x";
       for (int i = 1; i < n; i++) terms += " && x == x";
       return "int f(int x) /*@ Require " + terms + " Ensure emp */ { return 0; }\n";
     },
     9999, "Annotation nesting is deeper than the limit of 10000 levels", true},
    {"Stars", [](int n) { return WithSpecified("int " + std::string(n, '*') + "g;\n"); }, 1000,
     "Declarator nesting is deeper than the limit of 1000 levels", true},
    {"ArraySuffixes", [](int n) { return WithSpecified("int g" + Repeat("[1]", n) + ";\n"); }, 1000,
     "Declarator nesting is deeper than the limit of 1000 levels", true},
    {"ParenthesesAroundAName",
     [](int n) {
       return WithSpecified("int " + std::string(n, '(') + "g" + std::string(n, ')') + ";\n");
     },
     1000, "Declarator nesting is deeper than the limit of 1000 levels", true},
    {"TypedefChain", TypedefChain, 1000,
     "Declarator nesting is deeper than the limit of 1000 levels", false},
    // The body is the first level.
    {"Blocks", NestedBlocks, 9999, "Statement nesting is deeper than the limit of 10000 levels",
     false},
    // The body, the if, and a level per else.
    {"ElseIfArms", ElseIfChain, 9998, "Statement nesting is deeper than the limit of 10000 levels",
     false},
    {"NestedIfBlocks",
     [](int n) { return WithSpecified(Repeat("#if 1\n", n) + "int g;\n" + Repeat("#endif\n", n)); },
     128, "Too many nested #if blocks", true},
    {"NestedIncludes", [](int) { return WithSpecified("#include \"../h/h1.h\"\n"); }, 128,
     "Include nesting exceeds 128 (possible unguarded cycle)", true, 1},
    {"StringBytes",
     [](int n) {
       return WithSpecified("int g(void) { return sizeof(\"" + std::string(n, 'a') + "\"); }\n");
     },
     65535, "compiler limit: String exceeds 65535 bytes in length", true},
    // An expansion to nothing counts as one token: each H is 1,000.
    {"MacroExpansionTokens",
     [](int n) {
       return WithSpecified("#define E\n#define H" + Repeat(" E", 500) + "\n" +
                            Repeat("H\n", n / 1000) + Repeat("E\n", n % 1000));
     },
     1000000, "Macro expansion produces more than 1000000 tokens in this unit (expanding `E`)",
     true},
    // #if lines count too: each S is a name of 500,000 bytes, each T of one.
    {"MacroExpansionTextBytes",
     [](int n) {
       return WithSpecified("#define S " + std::string(500000, 'a') + "\n#define T b\n" +
                            Repeat("#if S\n#endif\n", n / 500000) +
                            Repeat("#if T\n#endif\n", n % 500000));
     },
     50000000,
     "Macro expansion produces more than 50000000 bytes of token text in this unit "
     "(expanding `T`)",
     true},
    // M1 is F(M2), M2 is F(M3), ...: expanding M1 nests n arguments.
    {"MacroArgumentNesting",
     [](int n) {
       std::string text = "#define F(x) x\n";
       for (int i = 1; i <= n; i++) {
         text += "#define M" + std::to_string(i) + " F(M" + std::to_string(i + 1) + ")\n";
       }
       return WithSpecified(text + "#define M" + std::to_string(n + 1) + " 0\nint g = M1;\n");
     },
     256, "Macro arguments nest more than 256 levels deep (expanding `F`)", true},
    // The tokens after the directive's name.
    {"IfLineTokens",
     [](int n) { return WithSpecified("#if" + Repeat(" -", n - 1) + " 1\n#endif\n"); }, 512,
     "Preprocessor directive is too long", true},
    {"MacroDefinitionTokens",
     [](int n) { return WithSpecified("#define M" + Repeat(" 1", n) + "\n"); }, 512,
     "Preprocessor macro definition is too long", true},
    {"MacroArgumentTokens",
     [](int n) { return WithSpecified("#define F(x) 0\nint g = F(" + Repeat(" 1", n) + ");\n"); },
     512, "Preprocessor macro argument is too long", true},
};

// Runs tool_verify over u/u.c and varnel over u, both in dir. A bound that
// failed must not hang the test: tool_verify gets a CPU-time limit far beyond
// any passing run, and varnel limits its workers itself. Colour codes are
// removed.
Result RunVerify(const ScratchDir &dir) {
  ScratchDir scratch;
  Result r = testrun::RunProgram(
      {"/bin/sh", "-c",
       "ulimit -t 300 && exec " + std::string(ORVO_TOOL_DIR) + "/tool_verify u/u.c"},
      scratch.path, dir.path);
  static const std::regex kColour("\x1b\\[[0-9;]*m");
  r.err = std::regex_replace(r.err, kColour, "");
  return r;
}

Result RunVarnel(const ScratchDir &dir) {
  ScratchDir scratch;
  return testrun::RunProgram({testrun::Varnel(), "u"}, scratch.path, dir.path);
}

bool StartsWith(const std::string &text, const std::string &prefix) {
  return text.compare(0, prefix.size(), prefix) == 0;
}

bool EndsWith(const std::string &text, const std::string &suffix) {
  return text.size() >= suffix.size() &&
         text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

void Put(const ScratchDir &dir, const LimitCase &c, int n) {
  dir.Put("u/u.c", c.unit(n));
  if (c.headers == 0) return;
  for (int i = 1; i <= n; i++) {
    dir.Put("h/h" + std::to_string(i) + ".h",
            i < n ? "#include \"h" + std::to_string(i + 1) + ".h\"\n" : "int from_the_last;\n");
  }
}

void ExpectTaken(const Result &verify, const Result &varnel) {
  {
    SCOPED_TRACE("tool_verify");
    EXPECT_EQ(verify.status, 0);
    EXPECT_EQ(verify.err, "");
    EXPECT_TRUE(EndsWith(verify.out, "RESULT: proved\n")) << verify.out;
  }
  {
    SCOPED_TRACE("varnel");
    EXPECT_EQ(varnel.status, 0);
    EXPECT_EQ(varnel.err, "");
    EXPECT_TRUE(StartsWith(varnel.out, "PASS: 1/1 specs verified")) << varnel.out;
  }
}

void ExpectStopped(const LimitCase &c, const ScratchDir &dir, const Result &verify,
                   const Result &varnel) {
  {
    SCOPED_TRACE("tool_verify");
    EXPECT_EQ(verify.status, 1);
    EXPECT_TRUE(StartsWith(verify.err, std::string("fatal error: ") + c.message + " in "))
        << verify.err;
    EXPECT_EQ(verify.err.find('\n'), verify.err.size() - 1) << verify.err;
    EXPECT_TRUE(EndsWith(verify.out, "RESULT: failed\n")) << verify.out;
  }
  SCOPED_TRACE("varnel");
  if (!c.varnel_stops) {
    EXPECT_EQ(varnel.status, 0);
    EXPECT_EQ(varnel.err, "");
    EXPECT_TRUE(StartsWith(varnel.out, "PASS: 1/1 specs verified")) << varnel.out;
    return;
  }
  const std::string unit = dir / "u/u.c";
  EXPECT_EQ(varnel.status, 2);
  EXPECT_TRUE(
      StartsWith(varnel.err, "CHECK_ERROR: " + unit + ": fatal error: " + c.message + " in "))
      << varnel.err;
  EXPECT_TRUE(StartsWith(varnel.out,
                         "FAIL: 0/0 specs verified by declaration coverage; 0 files, 1 "
                         "translation units, 1 issues.\n"))
      << varnel.out;
}

class LimitsTest : public testing::TestWithParam<LimitCase> {};

// The four runs of a case are independent children; they run side by side.
TEST_P(LimitsTest, TakenAtTheLimitAndStoppedOnePast) {
  const LimitCase &c = GetParam();
  ScratchDir at, past;
  Put(at, c, c.limit);
  Put(past, c, c.limit + 1);
  Result results[4];
  std::thread runs[] = {
      std::thread([&] { results[0] = RunVerify(at); }),
      std::thread([&] { results[1] = RunVarnel(at); }),
      std::thread([&] { results[2] = RunVerify(past); }),
      std::thread([&] { results[3] = RunVarnel(past); }),
  };
  for (std::thread &t : runs) t.join();
  {
    SCOPED_TRACE("at the limit, " + std::to_string(c.limit));
    ExpectTaken(results[0], results[1]);
  }
  SCOPED_TRACE("one past the limit, " + std::to_string(c.limit + 1));
  ExpectStopped(c, past, results[2], results[3]);
}

INSTANTIATE_TEST_SUITE_P(Bounds, LimitsTest, testing::ValuesIn(kLimitCases),
                         [](const testing::TestParamInfo<LimitCase> &info) {
                           return std::string(info.param.name);
                         });

// Specification parameters and With variables have no bound of their own:
// 300 of each are proved and covered; the false twin's postcondition is one
// more than the result and is not proved.
TEST(LimitsTest, ManySpecificationParametersAndWithVariables) {
  const int kCount = 300;
  auto unit = [&](const char *off) {
    std::string params, with, require;
    for (int i = 0; i < kCount; i++) {
      std::string k = std::to_string(i);
      params += std::string(i > 0 ? ", " : "") + "int a" + k;
      with += " b" + k;
      require += std::string(i > 0 ? " && " : "") + "a" + k + " == b" + k;
    }
    return "int f(" + params + ") /*@ With" + with + " Require " + require +
           " Ensure __return == b" + std::to_string(kCount - 1) + off + " */ { return a" +
           std::to_string(kCount - 1) + "; }\n";
  };
  ScratchDir right, wrong;
  right.Put("u/u.c", unit(""));
  wrong.Put("u/u.c", unit(" + 1"));
  Result verify_right, varnel_right, verify_wrong;
  std::thread runs[] = {
      std::thread([&] { verify_right = RunVerify(right); }),
      std::thread([&] { varnel_right = RunVarnel(right); }),
      std::thread([&] { verify_wrong = RunVerify(wrong); }),
  };
  for (std::thread &t : runs) t.join();
  ExpectTaken(verify_right, varnel_right);
  EXPECT_NE(verify_wrong.status, 0);
  EXPECT_FALSE(EndsWith(verify_wrong.out, "RESULT: proved\n")) << verify_wrong.out;
}

}  // namespace
