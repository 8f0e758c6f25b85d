// Where a line's text becomes a directive, where a literal ends, what an
// identifier holds and what is refused, held against the compiler: every text
// of the tables is also run through `gcc -E -P` (or `gcc -fsyntax-only`) in
// the test, and the front end must read the same token stream from the text
// as from gcc's output, or refuse what gcc refuses.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "frontend/preproc.h"
#include "frontend/token.h"
#include "tests/frontend/gcc_reference.h"
#include "tests/frontend/preproc_support.h"

namespace {

using preproc_test::Literal;
using preproc_test::Source;

// The tokens the parser gets from src, one word each: numbers by value,
// names and strings by text (strings quoted), the rest by spelling.
std::string Stream(const std::string &src) {
  Source source(src);
  std::string out;
  for (;;) {
    TokenValue value{};
    TokenLocation loc{};
    int32_t number = source.Next(&value, &loc);
    if (number == 0) break;
    std::string word;
    if (number == PT_NATLIT) {
      word = std::to_string(value.number);
    } else if (number == PT_STRINGLIT) {
      word = std::string("\"") + (value.text != nullptr ? value.text : "") + "\"";
    } else if (TokenCarriesText(number)) {
      word = value.text != nullptr ? value.text : "";
    } else if (TokenSpelling(number) != nullptr) {
      word = TokenSpelling(number);
    } else {
      word = TokenKindName(number);
    }
    TokenValueRelease(number, &value);
    if (!out.empty()) out += ' ';
    out += word;
  }
  return out;
}

struct StreamRow {
  const char *name;
  const char *src;
  const char *want;  // the stream the front end reads
};

// Each row: the front end's stream is the one given, and the same as the
// stream of gcc's preprocessed output.
void ExpectAgreement(const StreamRow &row) {
  SCOPED_TRACE(row.name);
  EXPECT_EQ(Stream(row.src), row.want);
  testrun::Result gcc = gcc_reference::GccText({"-E", "-P"}, row.src);
  ASSERT_EQ(gcc.status, 0) << gcc.err;
  EXPECT_EQ(Stream(gcc.out), row.want) << "gcc -E -P gave:\n" << gcc.out;
}

TEST(DirectiveFormsGccTest, DirectivesInSkippedGroups) {
  const StreamRow rows[] = {
      {"digraph else and endif", "#if 0\nA\n%:else\nB\n%:endif\nC\n", "B C"},
      {"digraph with blanks", "#if 0\nA\n  %:  else\nB\n#endif\n", "B"},
      {"digraph if nests", "#if 0\n%:if 1\n#else\nA\n%:endif\n#else\nB\n#endif\n", "B"},
      {"digraph elif", "#if 0\nA\n%:elif 1\nB\n#endif\n", "B"},
      {"digraph ifdef and define", "%:define D 4\n%:ifdef D\nD\n%:endif\n", "4"},
      {"hash after text", "#if 0\njunk #else\nA\n#endif\nB\n", "B"},
      {"hash after a quote", "#if 0\ndon't #else\nA\n#endif\nB\n", "B"},
      {"digraph after text", "#if 0\njunk %:else\nA\n#endif\nB\n", "B"},
      {"hash after a comment that began after text", "#if 0\nx /* a\n */ #else\nA\n#endif\nB\n",
       "B"},
      {"hash after a comment at the line start", "#if 0\n/* a */ #else\nA\n#endif\n", "A"},
      {"hash after a comment from the line start over lines",
       "#if 0\n/* a\n */ #else\nA\n#endif\n", "A"},
      {"hash in a line comment", "#if 0\n// c #else\nA\n#endif\nB\n", "B"},
      {"hash in a string", "#if 0\nx = \"#else\";\nA\n#endif\nB\n", "B"},
      {"hash after a character constant", "#if 0\n'#' #else\nA\n#endif\nB\n", "B"},
      {"blanks and tabs around the hash", "#if 0\n \t# \telse\nA\n#endif\n", "A"},
      {"hash after an endif on its line", "#if 0\n#if 1 #else\nA\n#endif #else\nB\n#endif\nC\n",
       "C"},
      {"error line in a skipped group", "#if 0\n#error don't\n#else\nA\n#endif\n", "A"},
      {"error line whose comment hides the else",
       "#if 0\n#error a /* x\n#else */\nA\n#endif\nB\n", "B"},
      {"stray bytes of a skipped group",
       "#if 0\nx @ ` \\ $y \xc3\xa9 \xe2\x82\xac 0x 08 ''\n#endif\nB\n", "B"},
      {"hash on a line that a join continues", "#if 0\njunk \\\n#else\nA\n#endif\nB\n", "B"},
      {"digraph split by a join", "#if 0\nA\n%\\\n:else\nB\n#endif\n", "B"},
      {"error line continued over the else", "#if 0\n#error a \\\n#else\nA\n#endif\nB\n", "B"},
      {"string in a skipped group ends at a lone CR", "#if 0\nx \"a\r#else\nA\n#endif\n", "A"},
  };
  for (const StreamRow &row : rows) ExpectAgreement(row);
}

TEST(DirectiveFormsGccTest, LiteralsEndWithTheirLine) {
  const StreamRow rows[] = {
      {"string in a skipped group", "#if 0\nHe said \"hi\n#else\nA\n#endif\n", "A"},
      {"later quote in a skipped group",
       "#if 0\nHe said \"hi\n#else\nA\n#endif\n#if 0\nand \"bye\n#endif\nB\n", "A B"},
      {"character constant in a skipped group", "#if 0\nit's\n#else\nA\n#endif\n", "A"},
      {"open quote of a skipped if line", "#if 0\n#if 'a\n#endif\n#else\nA\n#endif\n", "A"},
      {"pragma with an open quote", "#pragma mytool note \"f\nA\n", "A"},
      {"pragma with a comment in quotes", "#pragma a \"/*\" b\nA\n", "A"},
      {"pragma with a comment over lines", "#pragma a /* b\n c */ d\nA\n", "A"},
      {"define string before a string line", "#define N \"f\"\n\"g\" x N\n", "\"g\" x \"f\""},
      {"line file name before a string line", "#line 7 \"x.c\"\n\"a\" y\n", "\"a\" y"},
      {"strings of code join over lines", "\"a\"\n\"b\"\n", "\"ab\""},
      {"open quote of a define in a skipped group", "#if 0\n#define S \"a\n#else\nA\n#endif\n",
       "A"},
  };
  for (const StreamRow &row : rows) ExpectAgreement(row);
}

TEST(DirectiveFormsGccTest, IdentifierCharacters) {
  const StreamRow rows[] = {
      {"prime after case", "case'a':\n", "PT_CASE 97 :"},
      {"prime after a macro name", "#define Q'a'\n#ifdef Q\nA Q\n#endif\n", "A 97"},
      {"pairs of colons", "#define A 1\n#ifdef A::B\nB\n#endif\nx::y\n", "B x : : y"},
      {"dollar inside a macro name", "#define HAVE$X 1\n#ifdef HAVE\nA\n#else\nB\n#endif\nHAVE$X\n",
       "B 1"},
      {"dollar alone as a macro name", "#define $ 5\n$\n", "5"},
      {"name after a directive without a blank", "#define D(x) x\n#ifdef D\nD(3)\n#endif\n", "3"},
  };
  for (const StreamRow &row : rows) ExpectAgreement(row);
}

struct RefusedRow {
  const char *name;
  const char *src;
  const char *message;  // the front end's error, with its place in t.c
};

// The front end stops with the message; gcc refuses the text too.
void ExpectRefused(const RefusedRow &row, bool gcc_refuses) {
  SCOPED_TRACE(row.name);
  EXPECT_EXIT(Stream(row.src), testing::ExitedWithCode(1), Literal(row.message));
  testrun::Result gcc = gcc_reference::GccText({"-fsyntax-only"}, row.src);
  if (gcc_refuses) {
    EXPECT_NE(gcc.status, 0) << "gcc accepts it";
  } else {
    EXPECT_EQ(gcc.status, 0) << gcc.err;
  }
}

TEST(DirectiveFormsGccDeathTest, WhatTheCompilerRefusesIsRefused) {
  const RefusedRow rows[] = {
      {"error in an active group", "int a;\n#error this configuration is not supported\n",
       "#error this configuration is not supported in t.c:2:0"},
      {"error with an open quote", "#if 1\n  #  error don't \"x\n#endif\n",
       "#error don't \"x in t.c:2:2"},
      {"error without text", "#error\n", "#error in t.c:1:0"},
      {"division by zero", "#if 1/0 == 0\n#endif\n",
       "Division by zero in #if/#elif expression in t.c:1:5"},
      {"remainder by zero", "#if 0\n#elif 2 % (1 - 1)\n#endif\n",
       "Division by zero in #if/#elif expression in t.c:2:8"},
      {"question without colon", "#if 1 ? 2\n#endif\n",
       "Missing ':' after '?' in #if/#elif expression in t.c:1:6"},
      {"question with a third operand but no colon", "#if 1 ? 0 1\n#endif\n",
       "Missing ':' after '?' in #if/#elif expression in t.c:1:6"},
      {"hex without digits", "int f(void) { return 0x; }\n",
       "Invalid numeric literal `0x` in t.c:1:21"},
      {"hex with a suffix only", "int a = 0xL;\n", "Invalid numeric literal `0xL` in t.c:1:8"},
      {"sign inside a hex number", "int a = 0x1e+1;\n",
       "Invalid numeric literal `0x1e+1` in t.c:1:8"},
      {"eight in an octal number", "int a = 08;\n", "Invalid numeric literal `08` in t.c:1:8"},
      {"mixed long suffix", "long a = 1lL;\n", "Invalid numeric literal `1lL` in t.c:1:9"},
      {"hex without digits in if", "#if 0x\n#endif\n", "Invalid numeric literal `0x` in t.c:1:4"},
      {"empty character constant in if", "#if L''\n#endif\n",
       "Character constant must contain exactly one character (found 0) in t.c:1:5"},
      {"empty character constant in code", "int c = '';\n",
       "Character constant must contain exactly one character (found 0) in t.c:1:8"},
      {"open string in code", "int f(void) { return \"abc;\n}\n",
       "Unterminated string literal in t.c:1:21"},
      {"open character constant in code", "int c = 'a;\n",
       "Unterminated character constant in t.c:1:8"},
      {"open string of an if line", "#if \"abc\n#endif\n",
       "Unterminated string literal in t.c:1:4"},
      {"open line file name", "#line 7 \"x.c\nint a;\n",
       "#line expects a file name in double quotes after the line number, got \"x.c in t.c:1:8"},
      {"line file name that is no string", "#line 7 foo\nint a;\n",
       "#line expects a file name in double quotes after the line number, got foo in t.c:1:8"},
      {"hash after text in code", "int a; #define B 1\n",
       "Unrecognized character: '#' (value 35) in t.c:1:7"},
      {"digraph after text in code", "int a; %:define B 1\n",
       "Unrecognized token: '%:' outside a directive in t.c:1:7"},
  };
  for (const RefusedRow &row : rows) ExpectRefused(row, true);
}

// Where the compiler could read a text otherwise than the front end, the
// front end stops although gcc reads it.
TEST(DirectiveFormsGccDeathTest, TheRunStopsWhereReadingsCouldDiffer) {
  const RefusedRow rows[] = {
      {"dollar in a name of code", "int a$b;\n",
       "Unsupported character in identifier `a$b`: '$' in t.c:1:4"},
      {"dollar from a macro", "#define N x$y\nint N;\n",
       "Unsupported character in identifier `x$y`: '$' in t.c:2:4"},
      {"dollar in a name its own macro leaves unexpanded", "#define A$B A$B\nint A$B;\n",
       "Unsupported character in identifier `A$B`: '$' in t.c:2:4"},
      {"byte outside ASCII in a macro name", "#define A\xc3\xa9 1\n",
       "Unsupported character in identifier `A\xc3\xa9`: a byte outside ASCII in t.c:1:8"},
      {"byte outside ASCII in code", "int \xc3\xa9;\n",
       "Unsupported character in identifier `\xc3\xa9`: a byte outside ASCII in t.c:1:4"},
      {"unknown directive name in a skipped group", "#if 0\n#endifx\n#endif\n",
       "Unrecognized character: '#' (value 35) in t.c:2:0"},
  };
  for (const RefusedRow &row : rows) ExpectRefused(row, false);
}

}  // namespace
