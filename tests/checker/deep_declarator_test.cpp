// Deep declarators through the built tool_verify, tool_semcheck and varnel.
// A declarator far past the nesting limit ends with the limit's message (the
// checker reports it as the unit's error), and the deepest declarators and
// typedef chains the limit admits go through every pass of each program on a
// stack of 1 MiB, an eighth of the usual one, also in the sanitizer build.
// The inputs are generated here.
#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "frontend/parse_tree.h"
#include "tests/checker/run_helper.h"

namespace {

using testrun::Repeat;
using testrun::Result;
using testrun::ScratchDir;

std::string Stars(int n) { return std::string(n, '*'); }

const char kTooDeep[] = "Declarator nesting is deeper than the limit of 1000 levels";
constexpr int kLimit = kDeclaratorMaxLevels;

enum Program { kVerify, kSemcheck, kVarnel };
const char *const kProgramNames[] = {"tool_verify", "tool_semcheck", "varnel"};

// Runs one program over the unit u/u.c of dir, with the stack limited to
// stack_kib. A bound that failed must not hang the test: the tools get a
// CPU-time limit far beyond any passing run, and varnel limits its workers
// itself (it needs a limit above the one it gives them). Colour codes are
// removed.
Result RunOn(Program program, const ScratchDir &dir, int stack_kib) {
  const std::string tools = ORVO_TOOL_DIR;
  std::string command;
  switch (program) {
    case kVerify:
      command = "ulimit -t 300 && exec " + tools + "/tool_verify u/u.c";
      break;
    case kSemcheck:
      command = "ulimit -t 300 && exec " + tools + "/tool_semcheck u/u.c";
      break;
    case kVarnel:
      command = "exec " + testrun::Varnel() + " u";
      break;
  }
  std::string cmd =
      "cd '" + dir.path + "' && ulimit -s " + std::to_string(stack_kib) + " && " + command;
  ScratchDir scratch;
  Result r = testrun::RunProgram({"/bin/sh", "-c", cmd}, scratch.path);
  static const std::regex kColour("\x1b\\[[0-9;]*m");
  r.err = std::regex_replace(r.err, kColour, "");
  return r;
}

// What each program says when the unit stops at the limit at where
// (line:column). The checker's worker reads declarations as written and
// resolves no typedef name: a type only they make too deep is no danger to
// it, and it checks the unit (by_checker false).
void ExpectStopped(const ScratchDir &dir, const std::string &where, bool by_checker = true) {
  for (Program p : {kVerify, kSemcheck, kVarnel}) {
    SCOPED_TRACE(kProgramNames[p]);
    Result r = RunOn(p, dir, 8192);
    if (p == kVarnel && !by_checker) {
      EXPECT_EQ(r.status, 0);
      EXPECT_EQ(r.err, "");
    } else if (p == kVarnel) {
      // The worker's fatal error, with its own line end, is the unit's error;
      // no unit is checked.
      std::string unit = dir / "u/u.c";
      EXPECT_EQ(r.status, 2);
      EXPECT_EQ(r.err, "CHECK_ERROR: " + unit + ": fatal error: " + kTooDeep + " in " + unit +
                           ":" + where + "\n\n");
      EXPECT_EQ(r.out.rfind("FAIL: 0/0 specs verified by declaration coverage; 0 files, 1 "
                            "translation units, 1 issues.\n",
                            0),
                0u)
          << r.out;
    } else {
      EXPECT_EQ(r.status, 1);
      EXPECT_EQ(r.err, std::string("fatal error: ") + kTooDeep + " in u/u.c:" + where + "\n");
    }
  }
}

// The reproducers: stars on a global, on a parameter and in a cast, and
// int (*(*...g)[1])[1]. Stars are reduced from the name outwards, so the
// message stands at the star that makes the level too many.
TEST(DeepDeclaratorTest, HostileDeclaratorsStopAtTheLimit) {
  struct Case {
    const char *name;
    std::string source;
    std::string where;
  };
  const int kNested = 100000;
  const Case kCases[] = {
      {"GlobalStars100000", "int " + Stars(100000) + "g;\n", "1:99003"},
      {"GlobalStars200000", "int " + Stars(200000) + "g;\n", "1:199003"},
      {"ParameterStars100000", "int f(int " + Stars(100000) + "p);\n", "1:99009"},
      {"ParameterStars200000", "int f(int " + Stars(200000) + "p);\n", "1:199009"},
      {"CastStars100000",
       "int f(void) { return sizeof((int " + Stars(100000) + ")0); }\n", "1:99032"},
      {"CastStars200000",
       "int f(void) { return sizeof((int " + Stars(200000) + ")0); }\n", "1:199032"},
      // Three levels a nesting: the parentheses of nesting 334 from the name
      // are level 1001.
      {"NestedPointerToArray100000",
       "int " + Repeat("(*", kNested) + "g" + Repeat(")[1]", kNested) + ";\n",
       "1:" + std::to_string(4 + 2 * (kNested - 334))},
  };
  for (const Case &c : kCases) {
    SCOPED_TRACE(c.name);
    ScratchDir dir;
    dir.Put("u/u.c", c.source);
    ExpectStopped(dir, c.where);
  }
}

// typedef int *...*T1; typedef T1 *...*T2; ... T10: ten names of 100
// levels each make a type of exactly kLimit levels.
std::string TypedefChain() {
  std::string text = "typedef int " + Stars(kLimit / 10) + "T1;\n";
  for (int i = 2; i <= 10; i++) {
    text += "typedef T" + std::to_string(i - 1) + " " + Stars(kLimit / 10) + "T" +
            std::to_string(i) + ";\n";
  }
  return text;
}

// A typedef chain adds its levels up: a type one level deeper than the limit
// stops where it is declared, whether a pointer to the chain's type or a
// function type whose parameter has it. (A function's own type, and the
// type of &g, may stand one level above what their parts declare.)
TEST(DeepDeclaratorTest, TypedefChainsAreBoundByTheLimit) {
  const struct {
    const char *name;
    std::string source;
    const char *where;
  } kCases[] = {
      {"PointerToTheChain", TypedefChain() + "typedef T10 *T11;\n", "11:8"},
      {"FunctionTypeOverTheChain", TypedefChain() + "int (*fp)(T10 q);\n", "11:0"},
  };
  for (const auto &c : kCases) {
    SCOPED_TRACE(c.name);
    ScratchDir dir;
    dir.Put("u/u.c", c.source);
    ExpectStopped(dir, c.where, false);
  }
}

// The deepest declarators the limit admits, each in a function with a
// specification, go through resolution, layout, type checks, the executor,
// the proof and the checker's fingerprints on a 1 MiB stack.
TEST(DeepDeclaratorTest, TheDeepestAdmittedTypesPassOnASmallStack) {
  const std::string spec = " /*@ Require emp Ensure emp */ ";
  const int kNestings = kLimit / 3;
  // Each nested function-pointer parameter takes four levels.
  const int kParams = (kLimit - 3) / 4;
  const struct {
    const char *name;
    std::string source;
  } kCases[] = {
      {"GlobalStars",
       "int " + Stars(kLimit) + "g;\nint f(void)" + spec + "{ return sizeof(g) > 0; }\n"},
      {"LocalStars", "int f(void)" + spec + "{ int " + Stars(kLimit) +
                         "l = 0; return l == 0; }\n"},
      // The parameter lies below f's level and its own adjustment.
      {"ParameterStars", "int f(int " + Stars(kLimit - 2) + "p)" + spec + "{ return p == 0; }\n"},
      {"CastStars", "int f(void)" + spec + "{ return (int)sizeof((int " + Stars(kLimit) +
                        ")0); }\n"},
      {"AnnotationCast", "int f(int x) /*@ Require x == (int)sizeof(int " + Stars(kLimit) +
                             ") Ensure emp */ { return 0; }\n"},
      {"NestedPointerToArray", "int " + Repeat("(*", kNestings) + "g" +
                                   Repeat(")[1]", kNestings) + ";\nint f(void)" + spec +
                                   "{ return sizeof(g) > 0; }\n"},
      {"NestedFunctionPointerParameters",
       "void f(" + Repeat("void (*p)(", kParams) + "void" + std::string(kParams, ')') + ")" +
           spec + "{ }\n"},
      {"TypedefChain", TypedefChain() + "T10 g;\nint f(void)" + spec +
                           "{ T10 l = 0; return l == 0 && sizeof(g) > 0; }\n"},
  };
  for (const auto &c : kCases) {
    SCOPED_TRACE(c.name);
    ScratchDir dir;
    dir.Put("u/u.c", c.source);
    for (Program p : {kVerify, kSemcheck, kVarnel}) {
      SCOPED_TRACE(kProgramNames[p]);
      Result r = RunOn(p, dir, 1024);
      EXPECT_EQ(r.status, 0);
      EXPECT_EQ(r.err, "");
      if (p == kVerify) {
        EXPECT_NE(r.out.find("function f: proved\n"), std::string::npos) << r.out;
      } else if (p == kVarnel) {
        EXPECT_EQ(r.out.rfind("PASS: 1/1 specs verified", 0), 0u) << r.out;
      }
    }
  }
}

}  // namespace
