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

// What may stand between '#' and a directive's name: blanks, comments (also
// over lines) and nothing.
const char *const kNameSeparators[] = {
    "", " ", "\t", "/* c */", " /**/ ", "\f", "\v", "/* a\n b */", " \f/*x*/\v ",
};

// Every directive name after each separator, in a skipped group, where
// only the names of the conditional directives count and nothing else of a
// line is read: the skipped region is the one gcc skips.
TEST(DirectiveFormsGccTest, DirectiveNamesInSkippedGroups) {
  const char *const lines[] = {
      "define V 4",        "define 3",       "undef 3",         "include <no such",
      "include_next <x>",  "line x",         "line 100",        "200 \"other.c\"",
      "error don't",       "warning \"no\"", "pragma once",    "ident x",
      "sccs 7",            "assert a(b)",    "unassert a",      "import <x>",
      "frobnicate",        "ifx",            "!",               "\"text\"",
      "",                  "// comment",
  };
  for (const char *sep : kNameSeparators) {
    for (const char *line : lines) {
      std::string src = std::string("#if 0\n#") + sep + line + "\n#endif\nA\n";
      std::string name = std::string("#") + sep + line;
      ExpectAgreement({name.c_str(), src.c_str(), "A"});
    }
    // The conditional directives keep the nesting.
    std::string nested = std::string("#if 0\n#") + sep + "ifdef X\n#" + sep + "else\nB\n#" + sep +
                         "endif\n#" + sep + "elif 1\nA\n#" + sep + "endif\n";
    ExpectAgreement({"nested conditionals", nested.c_str(), "A"});
    std::string branch = std::string("#if 0\nB\n#") + sep + "else\nA\n#" + sep + "endif\nC\n";
    ExpectAgreement({"else after a separator", branch.c_str(), "A C"});
  }
}

// The directives of an active group after each separator.
TEST(DirectiveFormsGccTest, DirectiveNamesInActiveGroups) {
  const StreamRow rows[] = {
      {"define", "#@define V 4\nV\n", "4"},
      {"undef", "#define V 1\n#@undef V\nV\n", "V"},
      {"if and endif", "#@if 1\nA\n#@endif\n", "A"},
      {"ifdef and else", "#@ifdef V\nA\n#@else\nB\n#@endif\n", "B"},
      {"ifndef and elif", "#@ifndef V\nA\n#@elif 1\nB\n#@endif\n", "A"},
      {"line", "#@line 10\nA\n", "A"},
      {"line marker", "#@ 10 \"x.c\"\nA\n", "A"},
      {"pragma", "#@pragma GCC diagnostic push\nA\n", "A"},
      {"warning", "#@warning don't \"w\"\nA\n", "A"},
      {"ident", "#@ident \"v1\"\nA\n", "A"},
      {"sccs", "#@sccs \"v2\" /* c */\nA\n", "A"},
      {"null directive", "#@\nA\n", "A"},
      {"null directive with a line comment", "#@// c\nA\n", "A"},
      {"keyword as a macro name", "#@define int long\nint\n", "PT_LONG"},
  };
  for (const char *sep : kNameSeparators) {
    for (const StreamRow &row : rows) {
      std::string src = row.src;
      for (size_t at; (at = src.find('@')) != std::string::npos;) src.replace(at, 1, sep);
      std::string name = std::string(row.name) + " after \"" + sep + "\"";
      ExpectAgreement({name.c_str(), src.c_str(), row.want});
    }
  }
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
      {"unknown directive", "int a;\n#frobnicate x\n",
       "invalid preprocessing directive #frobnicate in t.c:2:1"},
      {"unknown directive after a comment", "# /* c */ frobnicate\n",
       "invalid preprocessing directive #frobnicate in t.c:1:10"},
      {"name cut short", "#if 1\n#ifx\n#endif\n#endif\n",
       "invalid preprocessing directive #ifx in t.c:2:1"},
      {"no name", "#!x\n", "invalid preprocessing directive #!x in t.c:1:1"},
      {"ident without a string", "#ident x\n", "invalid #ident directive in t.c:1:0"},
      {"error after a comment", "#/**/error stop\n", "#error stop in t.c:1:0"},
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

// The line the token after a #line directive or a line marker stands on,
// for the front end (the location of the name __LINE__, which it reads
// without predefined macros) and for gcc (the value __LINE__ expands to).
struct LineRow {
  const char *directive;  // one line: the directive, and a #define before it
  int want;
};

TEST(DirectiveFormsGccTest, LineNumbersAreDecimalDigits) {
  const LineRow rows[] = {
      {"#line 010", 10},
      {"#line 09", 9},
      {"#line 0", 0},
      {"#line 000123 \"f.c\"", 123},
      {"#line /* c */ 010", 10},
      {"#line 2147483647", 2147483647},
      {"#define L 010\n#line L", 10},
      {"#define L 0099\n#line L", 99},
      {"#define L 15\n#line L", 15},
      {"# 010 \"f.c\"", 10},
      {"# 09", 9},
      {"# 0012 \"f.c\" 1", 12},
      // Flags: 1 or 2, then 3, then 4; what follows a 4 is ignored.
      {"# 10 \"f.c\" 1 3 4", 10},
      {"# 10 \"f.c\" 3 4 4 9", 10},
      {"# 1 \"a.h\" 1\n# 1 \"b.h\" 1\n# 3 \"a.h\" 2\n# 9 \"t.c\" 2", 9},
      {"# 1 \"a.h\" 1\n# 7 \"\" 2", 7},
  };
  for (const LineRow &row : rows) {
    SCOPED_TRACE(row.directive);
    std::string src = std::string(row.directive) + "\n__LINE__\n";
    Source source(src);
    TokenValue value{};
    TokenLocation loc{};
    int32_t number = source.Next(&value, &loc);
    EXPECT_EQ(number, PT_IDENT);
    TokenValueRelease(number, &value);
    EXPECT_EQ(loc.first_line, row.want);
    testrun::Result gcc = gcc_reference::GccText({"-E", "-P"}, src);
    ASSERT_EQ(gcc.status, 0) << gcc.err;
    EXPECT_EQ(Stream(gcc.out), std::to_string(row.want));
  }
}

// The front end stops with the compiler's own words (the message up to its
// place), where gcc refuses the text too.
void ExpectRefusedInGccWords(const RefusedRow &row) {
  SCOPED_TRACE(row.name);
  ExpectRefused(row, true);
  std::string words = row.message;
  words = words.substr(0, words.find(" in t.c:"));
  testrun::Result gcc = gcc_reference::GccText({"-fsyntax-only"}, row.src);
  EXPECT_NE(gcc.err.find("error: " + words), std::string::npos) << gcc.err;
}

// A line number is decimal digits: every other number, written after #line
// or a line marker's '#', is refused as gcc refuses it.
TEST(DirectiveFormsGccDeathTest, LineNumbersOfOtherFormsAreRefused) {
  const char *const numbers[] = {"0x10", "0X1f", "1u",  "1U",   "1l",  "1LL", "1e2",
                                 "1.0",  "10.",  "1_0", "0b1",  "1a",  "'a'", "'0'"};
  for (const char *number : numbers) {
    std::string line = std::string("#line ") + number + "\nint a;\n";
    std::string line_message =
        std::string("\"") + number + "\" after #line is not a positive integer in t.c:1:6";
    ExpectRefusedInGccWords({line.c_str(), line.c_str(), line_message.c_str()});
    std::string with_file = std::string("#line ") + number + " \"f.c\"\nint a;\n";
    ExpectRefusedInGccWords({with_file.c_str(), with_file.c_str(), line_message.c_str()});
    if (number[0] == '\'') continue;  // no line marker: '#' and a quote is no directive
    std::string marker = std::string("# ") + number + " \"f.c\"\nint a;\n";
    std::string marker_message =
        std::string("\"") + number + "\" after # is not a positive integer in t.c:1:2";
    ExpectRefusedInGccWords({marker.c_str(), marker.c_str(), marker_message.c_str()});
  }
}

TEST(DirectiveFormsGccDeathTest, DirectiveFormsTheCompilerRefuses) {
  const RefusedRow gcc_words[] = {
      {"include name on the next line", "#include\n<stddef.h>\nint a;\n",
       "#include expects \"FILENAME\" or <FILENAME> in t.c:1:8"},
      {"include name after a comment on the next line", "#include /* c */\n<stddef.h>\n",
       "#include expects \"FILENAME\" or <FILENAME> in t.c:1:16"},
      {"line marker flag beyond 4", "# 10 \"f.c\" 5\n", "invalid flag \"5\" in line directive in t.c:1:11"},
      {"line marker flags 1 and 2", "# 10 \"f.c\" 1 2\n",
       "invalid flag \"2\" in line directive in t.c:1:13"},
      {"line marker flag 4 alone", "# 10 \"f.c\" 4\n", "invalid flag \"4\" in line directive in t.c:1:11"},
      {"line marker flags out of order", "# 10 \"f.c\" 3 1\n",
       "invalid flag \"1\" in line directive in t.c:1:13"},
  };
  for (const RefusedRow &row : gcc_words) ExpectRefusedInGccWords(row);
  // A parameter list that is none stops with the front end's own message at
  // the place where the compiler's error stands, and the compiler's words in
  // a hint.
  struct ParamRow {
    const char *name;
    const char *src;
    const char *place;
    const char *gcc_words;
  };
  const ParamRow params[] = {
      {"trailing comma in parameters", "#define F(a,) a\nint b = F(1);\n", "1:12",
       "expected parameter name, found \")\""},
      {"trailing comma after a blank", "#define F(a, ) a\n", "1:13",
       "expected parameter name, found \")\""},
      {"leading comma", "#define F(,a) a\n", "1:10", "expected parameter name, found \",\""},
      {"two commas", "#define F(a,,b) a\n", "1:12", "expected parameter name, found \",\""},
      {"number as parameter", "#define F(1) a\n", "1:10", "expected parameter name, found \"1\""},
      {"two names without a comma", "#define F(a b) a\n", "1:12",
       "expected ',' or ')', found \"b\""},
      {"dots after a name", "#define F(a..) a\n", "1:11", "expected ',' or ')', found \".\""},
      {"spaced dots", "#define F(. . .) a\n", "1:10", "expected parameter name, found \".\""},
      {"parameter after the ellipsis", "#define F(..., a) a\n", "1:13",
       "expected ')' after \"...\""},
  };
  for (const ParamRow &row : params) {
    const std::string message =
        std::string("unsupported #define `F`; macro will not be expanded in t.c:") + row.place +
        "\nThe compiler refuses the list too: " + row.gcc_words + ".\n";
    ExpectRefused({row.name, row.src, message.c_str()}, true);
    testrun::Result gcc = gcc_reference::GccText({"-fsyntax-only"}, row.src);
    EXPECT_NE(gcc.err.find(std::string("error: ") + row.gcc_words), std::string::npos)
        << row.name << "\n" << gcc.err;
  }
  const RefusedRow ours[] = {
      // A macro's number keeps no spelling: decimal digits are taken, any
      // other number stops (gcc refuses all but the octal-looking ones).
      {"line of a macro's hex number", "#define L 0x10\n#line L\n",
       "#line expects a line number of decimal digits; `L` expands to a character constant or to "
       "a number with a prefix or suffix in t.c:2:6"},
      {"line of a macro's character constant", "#define C 'd'\n#line C\n",
       "#line expects a line number of decimal digits; `C` expands to a character constant"},
      {"line of a macro's suffixed number", "#define U 10u\n#line U\n",
       "#line expects a line number of decimal digits; `U` expands to"},
      {"parameter list cut", "#define F(a\n", "Unterminated parameter list in #define `F`"},
  };
  for (const RefusedRow &row : ours) ExpectRefused(row, true);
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
      {"universal character name in a macro name", "#define na 1\n#ifdef na\\u00efve\n#endif\n",
       "Unsupported universal character name in identifier `na\\u00efve` in t.c:2:7"},
      {"elifdef", "#if 0\n#elifdef X\n#endif\n",
       "Unsupported preprocessing directive #elifdef in t.c:2:1"},
      {"include_next", "#include_next <stddef.h>\n",
       "Unsupported preprocessing directive #include_next in t.c:1:1"},
      {"assert", "#assert machine(x86)\n", "Unsupported preprocessing directive #assert in t.c:1:1"},
      {"line number beyond int", "#line 2147483648\n", "#line value is too large in t.c:1:6"},
      // gcc ignores a flag 2 that returns to no file a flag 1 left here, or
      // returns to the file that included this one.
      {"line marker returning to no file", "# 10 \"f.c\" 2\nint a;\n",
       "line marker with flag 2 returning to \"f.c\", a file no line marker with flag 1 of this "
       "file left, is not supported in t.c:1:0"},
      {"line marker returning to another file", "# 1 \"a.h\" 1\n# 5 \"b.c\" 2\nint a;\n",
       "line marker with flag 2 returning to \"b.c\""},
  };
  for (const RefusedRow &row : rows) ExpectRefused(row, false);
}

}  // namespace
