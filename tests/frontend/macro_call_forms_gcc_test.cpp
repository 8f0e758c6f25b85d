// Annotations inside macro calls, the file name of #line and of line markers,
// the operators and names gcc refuses in a #define, and numbers in
// annotations, held against the compiler: each text is also put through
// gcc in the test, and the front end reads what gcc reads, refuses what gcc
// refuses (in gcc's words where the table says so), or stops where the two
// readings could differ.
#include <gtest/gtest.h>

#include <string>

#include "tests/frontend/gcc_reference.h"
#include "tests/frontend/preproc_support.h"

namespace {

using preproc_test::Literal;
using preproc_test::Preprocess;

// Blanks collapsed to single ones, ends trimmed.
std::string Squeezed(const std::string &text) {
  std::string out;
  for (char c : text) {
    const bool blank = c == ' ' || c == '\n' || c == '\t';
    if (blank) {
      if (!out.empty() && out.back() != ' ') out += ' ';
      continue;
    }
    out += c;
  }
  if (!out.empty() && out.back() == ' ') out.pop_back();
  return out;
}

struct StopRow {
  const char *name;
  const char *src;
  const char *gcc_reads;  // gcc -E -P's output, blanks squeezed
  const char *message;    // the front end's stop, with its place in t.c
};

// gcc drops an annotation as a comment before it reads a macro call, so one
// inside the call (or one that a call begun inside it runs past) changes the
// call: the front end stops where gcc reads on.
TEST(MacroCallFormsGccDeathTest, AnnotationsInsideCallsStop) {
  const StopRow rows[] = {
      {"comma inside the variable arguments",
       "#define CNT(...) CNT_(__VA_ARGS__, 3, 2, 1, 0)\n#define CNT_(a, b, c, d, ...) d\n"
       "CNT(x /*@ , */)\n",
       "1",
       "annotation inside the arguments of a call of macro `CNT`: the compiler drops it as a "
       "comment, so a contract written there would be lost in t.c:3:6"},
      {"parentheses inside an argument", "#define K(a) 10\nK(/*@ ) + K( */ 1)\n", "10",
       "annotation inside the arguments of a call of macro `K`: the compiler drops it as a "
       "comment, so a contract written there would be lost in t.c:2:2"},
      {"the whole variable arguments", "#define G(a, ...) a __VA_OPT__(+ 5)\nG(1, /*@ x */)\n",
       "1", "annotation inside the arguments of a call of macro `G`"},
      {"line annotation inside the arguments", "#define G(a, b) a\nG(1, //@ ) , (\n 2)\n", "1",
       "annotation inside the arguments of a call of macro `G`"},
      {"between the name and its parenthesis", "#define G(a) a\nG /*@ x */ (1)\n", "1",
       "annotation between the name and the `(` of a call of macro `G`: the compiler drops it "
       "as a comment, so a contract written there would be lost in t.c:2:2"},
      {"line annotation between the name and its parenthesis",
       "#define G(a) a\nG //@ x\n /*@ y */ (1)\n", "1",
       "annotation between the name and the `(` of a call of macro `G`"},
      {"proof comment inside the arguments", "#define G(a) a\nG(1 /* Proof , */)\n", "1",
       "annotation inside the arguments of a call of macro `G`"},
      {"call begun inside an annotation", "#define F(a) [a]\n/*@ F( */ 1)\n", "1)",
       "annotation ending inside the arguments of a call of macro `F`"},
  };
  for (const StopRow &row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EXIT(Preprocess(row.src), testing::ExitedWithCode(1), Literal(row.message));
    testrun::Result gcc = gcc_reference::GccText({"-E", "-P"}, row.src);
    ASSERT_EQ(gcc.status, 0) << gcc.err;
    EXPECT_EQ(Squeezed(gcc.out), row.gcc_reads);
  }
}

// An annotation after a name that makes no call, or around a whole call,
// leaves the code as gcc reads it.
TEST(MacroCallFormsGccTest, AnnotationsOutsideCallsReadAsGcc) {
  const preproc_test::StreamCase rows[] = {
      {"name without a call", "#define G(a) a\nG /*@ x */ ;\n", "G PT_SLASHSTARAT x PT_STARSLASH ;"},
      {"after a call", "#define G(a) a\nG(1) /*@ , ) */\n", "1 PT_SLASHSTARAT , ) PT_STARSLASH"},
      {"before a call", "#define G(a) a\n/*@ ( */ G(2)\n", "PT_SLASHSTARAT ( PT_STARSLASH 2"},
      {"plain comment inside the arguments", "#define G(a) a\nG(3 /* , ) */)\n", "3"},
  };
  for (const preproc_test::StreamCase &row : rows) {
    SCOPED_TRACE(row.name);
    std::string ours = Preprocess(row.src);
    EXPECT_EQ(ours, row.want);
    testrun::Result gcc = gcc_reference::GccText({"-E", "-P"}, row.src);
    ASSERT_EQ(gcc.status, 0) << gcc.err;
    std::string without = row.want;  // the annotation is a comment to gcc
    const size_t open = without.find("PT_SLASHSTARAT");
    const std::string close = "PT_STARSLASH";
    if (open != std::string::npos)
      without.erase(open, without.find(close, open) + close.size() - open);
    EXPECT_EQ(Squeezed(gcc.out), Squeezed(without));
  }
}

// #line and a line marker take one string literal: #line keeps the first
// and warns of the rest, as gcc does; a line marker's second literal is an
// invalid flag to both; a macro's body joined its literals at its #define,
// so the front end stops there.
TEST(MacroCallFormsGccTest, LineTakesOneStringLiteral) {
  const std::string src = "#line 5 \"a\" \"bcd\"\nx\n";
  testing::internal::CaptureStderr();
  EXPECT_EQ(Preprocess(src, preproc_test::Form::kLocated), "file a\n5:0 x\n");
  const std::string warned = testing::internal::GetCapturedStderr();
  EXPECT_NE(warned.find("extra tokens at end of #line directive"), std::string::npos) << warned;
  testrun::Result gcc = gcc_reference::GccText({"-E"}, src);
  ASSERT_EQ(gcc.status, 0) << gcc.err;
  EXPECT_NE(gcc.out.find("# 5 \"a\"\nx"), std::string::npos) << gcc.out;
  EXPECT_NE(gcc.err.find("extra tokens at end of #line directive"), std::string::npos) << gcc.err;
}

struct RefusedRow {
  const char *name;
  const char *src;
  const char *message;  // the front end's stop, with its place in t.c
  bool gcc_words;       // the message up to its place is gcc's error too
};

TEST(MacroCallFormsGccDeathTest, WhatGccRefusesStops) {
  const RefusedRow rows[] = {
      {"line marker with two file names", "# 9 \"ab\" \"cd\"\nint a;\n",
       "invalid flag \"\"cd\"\" in line directive in t.c:1:12", true},
      {"va_opt inside va_opt", "#define V(x, ...) x __VA_OPT__(+ __VA_OPT__(1))\n",
       "__VA_OPT__ may not appear in a __VA_OPT__ in t.c:1:33", true},
      {"define defined", "#define defined 2\n",
       "\"defined\" cannot be used as a macro name in t.c:1:8", true},
      {"undef defined", "#undef defined\n", "\"defined\" cannot be used as a macro name in t.c:1:7",
       true},
      {"digraph paste as the whole body", "#define S %:%:\n",
       "'##' cannot appear at either end of a macro expansion in t.c:1:10", true},
      {"digraph paste at the body's end", "#define S(x) x %:%:\n",
       "'##' cannot appear at either end of a macro expansion in t.c:1:15", true},
      {"digraph paste at the body's start", "#define S(x) %:%: x\n",
       "'##' cannot appear at either end of a macro expansion in t.c:1:13", true},
      {"digraph hash at the body's end", "#define S(x) x %:\n",
       "'#' is not followed by a macro parameter in t.c:1:15", true},
      {"digraph hash as the whole body", "#define S(x) %:\n",
       "'#' is not followed by a macro parameter in t.c:1:13", true},
      {"hash and digraph hash are no paste", "#define S(x) x #%: x\n",
       "'#' is not followed by a macro parameter in t.c:1:15", true},
      {"digraph hash and hash are no paste", "#define S(x) x %:# x\n",
       "'#' is not followed by a macro parameter in t.c:1:15", true},
      {"digraph stringize in use", "#define T(x) %:x\nT(a)\n",
       "unsupported macro call `T`: its body stringizes `x` with `#` in t.c:2:0", false},
      {"digraph paste in use", "#define P(a, b) a %:%: b\nP(x, y)\n",
       "unsupported macro call `P`: its body pastes tokens with `##` in t.c:2:0", false},
      {"call in an argument a va_opt leaves out",
       "#define K() 7\n#define O(a, ...) __VA_OPT__(a) o\nO(K(0))\n",
       "macro `K` arg mismatch: got 1, expected 0", false},
  };
  for (const RefusedRow &row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EXIT(Preprocess(row.src), testing::ExitedWithCode(1), Literal(row.message));
    testrun::Result gcc = gcc_reference::GccText({"-fsyntax-only"}, row.src);
    EXPECT_NE(gcc.status, 0) << "gcc accepts it";
    if (!row.gcc_words) continue;
    std::string words = row.message;
    words = words.substr(0, words.find(" in t.c:"));
    EXPECT_NE(gcc.err.find("error: " + words), std::string::npos) << gcc.err;
  }
}

// Where gcc reads a form the front end cannot read the same, it stops.
TEST(MacroCallFormsGccDeathTest, WhereReadingsCouldDifferItStops) {
  const RefusedRow rows[] = {
      {"line of a macro whose body joins two literals", "#define S \"abcd\" \"efg\"\n#line 9 S\n",
       "#line of a macro that expands to a string literal with an escape sequence, a line splice "
       "or a joined literal is not supported; the compiler takes only the first of joined "
       "literals in t.c:2:6",
       false},
  };
  for (const RefusedRow &row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EXIT(Preprocess(row.src), testing::ExitedWithCode(1), Literal(row.message));
    testrun::Result gcc = gcc_reference::GccText({"-fsyntax-only"}, row.src);
    EXPECT_EQ(gcc.status, 0) << gcc.err;
  }
}

// gcc reads these as the front end does: an argument the body does not name
// is never expanded, and the digraph operators in a body no use reaches.
TEST(MacroCallFormsGccTest, WhatGccAcceptsIsRead) {
  const preproc_test::StreamCase rows[] = {
      {"call in an argument the body does not name", "#define K() 7\n#define O(a, ...) o\nO(K(0))\n",
       "o"},
      {"call in an argument a va_opt takes", "#define K() 7\n#define O(a, ...) __VA_OPT__(a) o\nO(K(), 1)\n",
       "7 o"},
      {"digraph operators in bodies never used",
       "#define T(x) %:x\n#define P(a, b) a %:%: b\nT\n", "T"},
      {"undef of another name", "#undef defined_x\nz\n", "z"},
  };
  for (const preproc_test::StreamCase &row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(Preprocess(row.src), row.want);
    testrun::Result gcc = gcc_reference::GccText({"-E", "-P"}, row.src);
    ASSERT_EQ(gcc.status, 0) << gcc.err;
    EXPECT_EQ(Squeezed(gcc.out), row.want);
  }
}

// A number in an annotation is read as C reads it: a spelling gcc refuses in
// code stops with what is wrong with it, one gcc takes is read.
TEST(MacroCallFormsGccDeathTest, NumbersInAnnotationsAsGccReadsThem) {
  struct NumberRow {
    const char *spelling;
    const char *fault;  // the hint that says what is wrong, or null for a number
  };
  const NumberRow rows[] = {
      {"0x", "No hexadecimal digit follows `0x`."},
      {"0X", "No hexadecimal digit follows `0X`."},
      {"0xL", "No hexadecimal digit follows `0x`."},
      {"08", "A number that begins with 0 is octal, and 8 and 9 are no octal digits."},
      {"0129", "A number that begins with 0 is octal, and 8 and 9 are no octal digits."},
      {"1lL", "`lL` after `1` is no suffix, fraction or exponent of a literal."},
      {"0x1e+1", "`+1` after `0x1e` is no suffix, fraction or exponent of a literal."},
      {"1.5x", "`x` after `1.5` is no suffix, fraction or exponent of a literal."},
      {"12ab", "`ab` after `12` is no suffix, fraction or exponent of a literal."},
      {"0x10", nullptr},
      {"010", nullptr},
      {"09.5", nullptr},
      {"1ul", nullptr},
      {"7LLu", nullptr},
      {"1e5", nullptr},
      {"0x1p3", nullptr},
  };
  for (const NumberRow &row : rows) {
    SCOPED_TRACE(row.spelling);
    for (const char *form : {"/*@ Require x == %s */\n", "//@ Require x < %s\n"}) {
      std::string src = form;
      src.replace(src.find("%s"), 2, row.spelling);
      if (row.fault != nullptr) {
        const std::string column = std::to_string(src.find(row.spelling));
        EXPECT_EXIT(Preprocess(src), testing::ExitedWithCode(1),
                    Literal(std::string("Invalid numeric literal `") + row.spelling +
                            "` in t.c:1:" + column + "\nContext: ") +
                        ".*" + Literal(row.fault));
      } else {
        EXPECT_EQ(Preprocess(src).find("PT_RAW"), std::string::npos);
      }
    }
    testrun::Result gcc = gcc_reference::GccText(
        {"-fsyntax-only"}, std::string("double d = ") + row.spelling + ";\n");
    EXPECT_EQ(gcc.status != 0, row.fault != nullptr) << gcc.err;
  }
}

}  // namespace
