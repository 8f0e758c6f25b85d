// Directives and conditional compilation.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "common/memory.h"
#include "frontend/preproc.h"
#include "tests/frontend/gcc_reference.h"
#include "tests/frontend/preproc_support.h"

namespace {

using preproc_test::ErrorCase;
using preproc_test::Form;
using preproc_test::Literal;
using preproc_test::Preprocess;
using preproc_test::StreamCase;

// Rows don't affect one another: the source object made for a row clears the macro table when it
// goes. Wanted texts hold no newline tokens, just the tokens left over, joined by one blank. In
// ElifChain the conditions are 0, 0 and 3; any nonzero value is true, so c is kept, and the #else
// after it is skipped because a branch was already taken.
const StreamCase kConditionalCases[] = {
    // A skipped group reads only the names of directives: their operands go
    // unchecked, as the compiler leaves them.
    {"DefineWithoutNameInactive", "#if 0\n#define\n#endif\nx\n", "x"},
    {"IfndefWithoutNameInactive", "#if 0\n#ifndef\n#endif\n#endif\nx\n", "x"},
    {"IfdefNumberInactive", "#if 0\n#ifdef 3\n#endif\n#endif\nx\n", "x"},
    {"UndefNumberInactive", "#if 0\n#undef 3\n#endif\nx\n", "x"},
    {"LineNameInactive", "#if 0\n#line \"f.c\"\n#endif\nx\n", "x"},
    {"IfTrue", "#if 1\na\n#endif\nb\n", "a b"},
    {"IfFalse", "#if 0\na\n#endif\nb\n", "b"},
    {"ElifChain", "#if 0\na\n#elif 0\nb\n#elif 3\nc\n#else\nd\n#endif\n", "c"},
    {"OnlyFirstTrueBranch", "#if 1\na\n#elif 1\nb\n#else\nc\n#endif\n", "a"},
    {"ElseBranch", "#if 0\na\n#elif 0\nb\n#else\nc\n#endif\n", "c"},
    {"IfdefUndefined", "#ifdef X\na\n#else\nb\n#endif\n", "b"},
    {"IfdefDefined", "#define X\n#ifdef X\na\n#else\nb\n#endif\n", "a"},
    {"IfndefUndefined", "#ifndef X\na\n#endif\n", "a"},
    {"IfdefIgnoresExtraTokens", "#define X\n#ifdef X junk 1 2\na\n#endif\n", "a"},
    {"NestedInsideInactive", "#if 0\n#if 1\na\n#else\nb\n#endif\nc\n#endif\nd\n", "d"},
    {"ElseOfInactiveOuter", "#if 0\n#ifdef X\n#else\na\n#endif\n#endif\nb\n", "b"},
    {"NestedActive", "#if 1\n#if 0\na\n#elif 1\nb\n#endif\nc\n#endif\n", "b c"},
    {"DefineInsideInactive", "#if 0\n#define X 1\n#endif\n#ifdef X\na\n#endif\nX\n", "X"},
    {"UndefInsideInactive", "#define X 1\n#if 0\n#undef X\n#endif\nX\n", "1"},
    {"Undef", "#define X 1\n#undef X\n#ifdef X\na\n#endif\nX\n", "X"},
    {"UndefUnknownName", "#undef NOTHING\nx\n", "x"},
    {"PragmaIgnored", "#pragma once\nx\n", "x"},
    {"PragmaContinuesOverBackslash", "#pragma anything \\\nnext line\nx\n", "x"},
    {"BackslashThenEmptyLineEndsPragma", "#pragma a \\\n\nx\n", "x"},
    {"ErrorInsideInactive", "#if 0\n#error stop\n#endif\nx\n", "x"},
    {"IncludeReachesParser", "#include <a.h>\nx\n", "PT_INCLUDE a.h x"},
    {"IncludeInsideInactive", "#if 0\n#include \"a.h\"\n#endif\nx\n", "x"},
    {"EmptyDirective", "#\nx\n", "x"},
    {"IfAtEndWithoutNewline", "#if 1\nx\n#endif", "x"},
};

// The default form kText is enough here, since these rows check which tokens survive and not where
// they stand.
TEST(PreprocTest, Conditionals) {
  preproc_test::ExpectStreams(kConditionalCases);
}

// Builds depth nested #if 1 blocks around x, with y after the last #endif. A non-empty outer must
// be one complete opening line; it wraps the lot in one more block, so the real nesting is then
// depth + 1. With "#if 0\n" as outer, x is skipped and y alone remains.
std::string Nested(int depth, const char *outer = "") {
  std::string src = outer;
  for (int i = 0; i < depth; i++) src += "#if 1\n";
  src += "x\n";
  for (int i = 0; i < depth; i++) src += "#endif\n";
  // Closes the block that outer opened; without it the source would end in an unterminated block,
  // which is an error of its own.
  if (*outer) src += "#endif\n";
  return src + "y\n";
}

// The deepest nesting that must still work, with the blocks once all active and once all skipped.
TEST(PreprocTest, NestingUpToTheLimit) {
  EXPECT_EQ(Preprocess(Nested(kPreprocMaxCondDepth)), "x y");
  // The outer #if 0 takes one level, so limit - 1 inner blocks reach exactly the limit.
  EXPECT_EQ(Preprocess(Nested(kPreprocMaxCondDepth - 1, "#if 0\n")), "y");
}

TEST(PreprocDeathTest, NestingBeyondTheLimit) {
  EXPECT_EXIT(Preprocess(Nested(kPreprocMaxCondDepth + 1)), testing::ExitedWithCode(1),
              Literal("Too many nested #if blocks in t.c:129:5"));
  // Skipped blocks count too.
  EXPECT_EXIT(Preprocess(Nested(kPreprocMaxCondDepth, "#if 0\n")), testing::ExitedWithCode(1),
              Literal("Too many nested #if blocks in t.c:129:0"));
}

const StreamCase kLineCases[] = {
    {"LineNumber", "#line 10\nx\n", "10:0 x\n"},
    {"LineInTheMiddle", "a\n#line 100\nb c\n", "1:0 a\n100:0 b\n100:2 c\n"},
    {"LineWithFile", "#line 10 \"o.c\"\nx\n", "file o.c\n10:0 x\n"},
    {"LineIgnoresExtraTokens", "#line 5 \"o.c\" 7 junk\nx\n", "file o.c\n5:0 x\n"},
    // Digits only, in base 10 whatever the first one is.
    {"LineLeadingZero", "#line 010\nx\n", "10:0 x\n"},
    {"MarkerLeadingZero", "# 0099 \"f.h\"\nx\n", "file f.h\n99:0 x\n"},
    {"LineLargestNumber", "#line 2147483647\nx", "2147483647:0 x\n"},
    {"LineMarker", "# 7 \"f.h\" 1 3\nx\n", "file f.h\n7:0 x\n"},
    {"LineMarkerWithoutFile", "# 7\nx\n", "7:0 x\n"},
    // A skipped group reads no directive but the conditional ones.
    {"LineInsideInactiveBlock", "#if 0\n#line 5\n#endif\nx\n", "4:0 x\n"},
    {"MarkerInsideInactiveBlock", "#if 0\n# 20 \"g.c\"\n#endif\nx\n", "4:0 x\n"},
};

// Needs kLocated: the directives leave no token behind, so their effect shows in positions and
// file names alone.
TEST(PreprocTest, LineDirectives) {
  preproc_test::ExpectStreams(kLineCases, Form::kLocated);
}

// The message is searched for within standard error, so a row may leave out the position at its
// end. A missing operand is reported at the newline, as 1:7 for "#define\n"; where the input ends
// right after the directive there is no newline token, and the position is the directive's own,
// 1:0. LineTooLarge is one more than the largest number accepted in the table above.
const ErrorCase kErrorCases[] = {
    {"DefineWithoutName", "#define\n", "#define expects an identifier in t.c:1:7"},
    {"DefineNumber", "#define 3 x\n", "#define expects an identifier in t.c:1:8"},
    {"IfdefWithoutName", "#ifdef\n#endif\n",
     "#ifdef expects a macro identifier, got <newline> in t.c:1:6"},
    {"UndefWithoutName", "#undef\n", "#undef expects an identifier in t.c:1:6"},
    {"StrayEndif", "x\n#endif\n",
     "Unexpected #endif without a matching #if/#ifdef/#ifndef in t.c:2:0"},
    {"StrayElse", "#else\n", "Unexpected #else without a matching #if/#ifdef/#ifndef"},
    {"StrayElif", "#elif 1\n", "Unexpected #elif without a matching #if/#ifdef/#ifndef"},
    {"DuplicateElse", "#if 1\n#else\n#else\n#endif\n",
     "Duplicate #else in the same #if block opened at line 1; the first #else was at line 2"},
    {"ElifAfterElse", "#if 1\n#else\n#elif 1\n#endif\n",
     "#elif cannot appear after #else in the same #if block opened at line 1; #else was "
     "already seen at line 2"},
    {"UnterminatedAtDirectiveEnd", "#ifndef X\n#define Y",
     "Unterminated #ifndef block opened at line 1; missing #endif"},
    {"LineWithoutNumber", "#line\n", "#line expects a line number in t.c:1:5"},
    {"LineName", "#line x\n", "#line expects a line number in t.c:1:6"},
    {"DefineAtEndOfInput", "#define", "#define expects an identifier in t.c:1:0"},
    {"IfdefAtEndOfInput", "x\n#ifdef", "#ifdef expects a macro identifier, got <eof> in t.c:2:0"},
    {"LineAtEndOfInput", "x\n#line", "#line expects a line number in t.c:2:0"},
    {"LineTooLarge", "#line 2147483648\n", "#line value is too large"},
    {"LineHexNumber", "#line 0x10\n", "\"0x10\" after #line is not a positive integer in t.c:1:6"},
    {"MarkerHexNumber", "# 0x10\n", "\"0x10\" after # is not a positive integer in t.c:1:2"},
    {"LineFarTooLarge", "#line 99999999999999999999999\n", "#line value is too large in t.c:1:6"},
    {"MarkerTooLarge", "# 2147483648 \"f.c\"\n", "#line value is too large"},
    {"ErrorStops", "x\n#error stop here\nx\n", "#error stop here in t.c:2:0"},
};

// Each row runs in a child process, because the error ends the process with status 1; a row that
// returns normally fails the test.
TEST(PreprocDeathTest, DirectiveErrors) {
  preproc_test::ExpectErrors(kErrorCases);
}

// Checks the message together with the hint on its second line; the rows above stop at the first
// line. The column 7 is the newline after "#ifndef".
TEST(PreprocDeathTest, IfdefHint) {
  EXPECT_EXIT(Preprocess("#ifndef\n#endif\n"), testing::ExitedWithCode(1),
              Literal("#ifndef expects a macro identifier, got <newline> in t.c:1:7\n"
                      "#ifndef checks whether a macro name is defined; use `#ifndef NAME` "
                      "with an identifier after the directive.\n"));
}

// ---- Hand-made token streams (no scanner) ---------------------------------
//
// The scanner reports unbalanced #else/#elif and open blocks itself; these
// streams reach the preprocessor's own checks.

PreprocToken Tok(int32_t number, int32_t line, const char *text = nullptr) {
  // Tok makes one token by hand. The caller owns it and has to release it or hand it on.
  PreprocToken t;
  // Zeroes the whole token, value included, so that a token made without text has a null text
  // pointer instead of garbage.
  memset(&t, 0, sizeof t);
  t.number = number;
  // Each token gets the same columns 0 and 1, even several on one line; the tests that use these
  // tokens compare line numbers or order, not columns.
  t.loc = {line, 0, line, 1};
  // The text must be a heap copy, as releasing the token frees it; a pointer to the literal could
  // not be freed.
  if (text != nullptr) t.value.text = xstrdup(text);
  return t;
}

// Runs the tokens (their texts are released) through the preprocessor.
std::string RunTokens(std::vector<PreprocToken> tokens) {
  PreprocInput input;
  // With neither scanner nor environment, the inserted tokens are the whole input, and the end of
  // the buffer is the end of the stream.
  PreprocInputInit(&input, nullptr, nullptr);
  PreprocInsertTokens(&input, static_cast<int32_t>(tokens.size()), tokens.data());
  // Inserting copies the tokens, so these originals are released at once and the buffer keeps
  // texts of its own.
  for (PreprocToken &t : tokens) PreprocTokenRelease(&t);
  // Static, so it outlives the call. Setting depth to 0 is what empties it; entries from an
  // earlier run may remain above the depth.
  static PreprocCondStack conds;
  conds.depth = 0;
  std::string out;
  for (;;) {
    TokenValue value{};
    TokenLocation loc{};
    // Zero marks the end of input. A block still open at that point is a fatal error, so the call
    // then doesn't return.
    int32_t number = PreprocNextToken(&value, &loc, &input, &conds);
    if (number == 0) break;
    // Also releases the value, so the loop has nothing to free.
    preproc_test::AppendToken(&out, Form::kText, number, &value, &loc);
  }
  PreprocInputFree(&input);
  PreprocMacroTableClear();
  return out;
}

// The tokens of a stream carry different line numbers for the opening, the first #else and the
// offending directive, so a message that mixed them up would not match. In the first stream these
// are 3, 5 and 7, and the message must name 3 and 5.
TEST(PreprocDeathTest, BlockErrorsNameTheOpeningDirective) {
  EXPECT_EXIT(RunTokens({Tok(PT_IFDEF, 3), Tok(PT_IDENT, 3, "X"), Tok(PT_NEWLINE, 3),
                         Tok(PT_PPELSE, 5), Tok(PT_NEWLINE, 5), Tok(PT_PPELSE, 7)}),
              testing::ExitedWithCode(1),
              Literal("Duplicate #else in the same #ifdef block opened at line 3; the first "
                      "#else was at line 5"));
  // The same with #ifndef: the name in the message has to come from the directive that opened the
  // block, not from a fixed "#if".
  EXPECT_EXIT(RunTokens({Tok(PT_IFNDEF, 2), Tok(PT_IDENT, 2, "X"), Tok(PT_NEWLINE, 2),
                         Tok(PT_PPELSE, 4), Tok(PT_NEWLINE, 4), Tok(PT_ELIF, 6)}),
              testing::ExitedWithCode(1),
              Literal("#elif cannot appear after #else in the same #ifndef block opened at "
                      "line 2; #else was already seen at line 4"));
  // No block is open, so the #elif is refused whatever its condition; the number token needs no
  // real value.
  EXPECT_EXIT(RunTokens({Tok(PT_ELIF, 1), Tok(PT_NATLIT, 1), Tok(PT_NEWLINE, 1)}),
              testing::ExitedWithCode(1),
              Literal("Unexpected #elif without a matching #if/#ifdef/#ifndef"));
  EXPECT_EXIT(RunTokens({Tok(PT_PPELSE, 1), Tok(PT_NEWLINE, 1)}), testing::ExitedWithCode(1),
              Literal("Unexpected #else without a matching #if/#ifdef/#ifndef"));
  EXPECT_EXIT(RunTokens({Tok(PT_IFDEF, 9), Tok(PT_IDENT, 9, "X"), Tok(PT_NEWLINE, 9),
                         Tok(PT_IDENT, 10, "x")}),
              testing::ExitedWithCode(1),
              Literal("Unterminated #ifdef block opened at line 9; missing #endif"));
}

// Inserted tokens start at the front of the buffer and none has been fetched yet, so there is no
// free slot before them to put a token back into. That is a misuse by the caller, reported as an
// internal error. An empty buffer is different, as the next test shows.
TEST(PreprocDeathTest, UngetBeforeTheFirstPendingToken) {
  // The whole block runs in the child process, which ends inside it, so nothing is released here.
  EXPECT_EXIT(
      {
        PreprocInput input;
        PreprocInputInit(&input, nullptr, nullptr);
        PreprocToken a = Tok(PT_SEMI, 1);
        PreprocInsertTokens(&input, 1, &a);
        PreprocUngetToken(&input, &a);
      },
      testing::ExitedWithCode(1), Literal("preprocessor internal error"));
}

// Follows one token out of the buffer and back. Fetching a leaves its slot free, b and c are
// inserted at the reading position after it, and ungetting a fills the slot again, so the order
// read is a, b, c. An unget may follow an insertion only because of that free slot.
TEST(PreprocTest, UngetAndInsertKeepOrder) {
  PreprocInput input;
  PreprocInputInit(&input, nullptr, nullptr);
  PreprocToken t = Tok(PT_IDENT, 1, "a");
  PreprocUngetToken(&input, &t);  // empty buffer: the token becomes its only element
  PreprocToken got;
  // ASSERT and not EXPECT: if the fetch fails, got holds no text for the lines below to read.
  ASSERT_EQ(PreprocFetchRaw(&input, &got), PT_IDENT);
  EXPECT_STREQ(got.value.text, "a");
  PreprocToken more[] = {Tok(PT_IDENT, 1, "b"), Tok(PT_IDENT, 1, "c")};
  PreprocInsertTokens(&input, 2, more);  // copies: the originals stay ours
  for (PreprocToken &m : more) PreprocTokenRelease(&m);
  // The text goes back with the token, so got is not released here; the loop below frees it when
  // the token comes out again.
  PreprocUngetToken(&input, &got);  // back into its own slot, before the inserted ones
  std::string order;
  PreprocToken t2;
  while (PreprocFetchRaw(&input, &t2) != 0) {
    order += t2.value.text;
    PreprocTokenRelease(&t2);
  }
  EXPECT_EQ(order, "abc");
  PreprocInputFree(&input);
}

// #line whose operand is no digit sequence: the line's macros are expanded
// first, as gcc does (gcc -E gives the same lines and names).
const StreamCase kLineMacroCases[] = {
    {"ObjectLike", "#define L 200\n#line L\nx\n", "200:0 x\n"},
    {"NumberAndName", "#define L 7\n#define F \"m.c\"\n#line L F\nx\n", "file m.c\n7:0 x\n"},
    {"NameOnly", "#define F \"n.c\"\n#line 9 F\nx\n", "file n.c\n9:0 x\n"},
    {"FunctionLike", "#define N(a) a\n#line N(30)\nx\n", "30:0 x\n"},
    {"EscapesReadOnce", "#line 4 \"a\\\\b\"\nx\n", "file a\\b\n4:0 x\n"},
};

// The positions show that the directive took effect after expansion: for NumberAndName the
// operands become 7 "m.c", and x is then at 7:0 in m.c.
TEST(PreprocTest, LineOperandsExpanded) {
  preproc_test::ExpectStreams(kLineMacroCases, Form::kLocated);
}

// gcc reads the same lines: with `__LINE__ __FILE__` after each text,
// `gcc -E -P` gives the number and name our reading gives (the name's
// escapes as gcc writes the literal).
TEST(PreprocTest, LineOperandsAsGccReadsThem) {
  for (const StreamCase &c : kLineMacroCases) {
    SCOPED_TRACE(c.name);
    // The added line comes right after x, so __LINE__ is one more than the number the directive
    // gave: 8 for NumberAndName.
    std::string src = std::string(c.src) + "__LINE__ __FILE__\n";
    // -P drops the line markers, leaving just the expanded text to search, and -x c names the
    // language instead of leaving it to a file suffix.
    testrun::Result run = gcc_reference::GccText({"-E", "-P", "-x", "c"}, src);
    ASSERT_EQ(run.status, 0) << run.err;
    const std::string &gcc = run.out;
    std::string ours;
    {
      // The inner block ends the source before the next row, which clears the macro table,
      // predefined macros included.
      preproc_test::Source source(src);
      // Has to come before the first token is read, or the two names would pass through
      // unexpanded. Preprocess leaves no room for this step, hence the loop written out here.
      PreprocDefinePredefined();  // __LINE__ and __FILE__
      for (;;) {
        TokenValue value{};
        TokenLocation loc{};
        int32_t number = source.Next(&value, &loc);
        if (number == 0) break;
        preproc_test::AppendToken(&ours, Form::kText, number, &value, &loc);
      }
    }
    // Ours: "x LINE NAME" with the name's text; gcc: "x\nLINE \"NAME\"" escaped.
    std::string name = ours.substr(ours.rfind(' ') + 1);
    // __FILE__ is a string literal in gcc's output, with quotes and backslashes escaped, while our
    // text is the bare name. For EscapesReadOnce the name a\b becomes a\\b again before the
    // comparison.
    std::string escaped;
    for (char ch : name) {
      if (ch == '\\' || ch == '"') escaped += '\\';
      escaped += ch;
    }
    // Drops the leading "x " and everything from the last blank on: "x 8 m.c" leaves "8". This
    // relies on file names without blanks, so a new row must not use one with a blank.
    std::string line = ours.substr(2, ours.rfind(' ') - 2);
    // A search and not an equality, since gcc's output also holds the x and its newlines. For
    // NumberAndName the text looked for is 8 "m.c".
    EXPECT_NE(gcc.find(line + " \"" + escaped + "\""), std::string::npos) << gcc << "\n" << ours;
  }
}

// Positions are those of the operand in the #line directive, 2:6, even where the bad token comes
// from the macro's body or the body is empty. In NameNotAString both L become 3: the first is a
// valid line number, the second is refused as a name.
const ErrorCase kLineMacroErrors[] = {
    {"NotANumber", "#define L y\n#line L\n", "#line expects a line number in t.c:2:6"},
    {"Empty", "#define E\n#line E\n", "#line expects a line number in t.c:2:6"},
    {"NameNotAString", "#define L 3\n#line L L\n",
     "#line expects a file name in double quotes after the line number, got 3"},
    {"TooLarge", "#define L 2147483648\n#line L\n", "#line value is too large in t.c:2:6"},
};

// Expansion has to happen before the operand is judged: the name L alone would fail in TooLarge
// too, but with another message.
TEST(PreprocDeathTest, LineOperandErrors) {
  preproc_test::ExpectErrors(kLineMacroErrors);
}

// Digraphs are the brackets they spell; _Pragma is a #pragma line.
const StreamCase kCodeFormCases[] = {
    {"Digraphs", "<: :> <% %>\n", "[ ] { }"},
    {"DigraphsInABody", "#define A(x) x<:0:>\nA(a)\n", "a [ 0 ]"},
    {"PragmaOperator", "a _Pragma(\"GCC diagnostic push\") b\n", "a b"},
    {"PragmaOperatorFromAMacro", "#define P _Pragma(\"x\")\na P b\n", "a b"},
    {"PragmaOperatorSkipped", "#if 0\n_Pragma(\n#endif\nb\n", "b"},
    {"PragmaOperatorUndoesQuoteAndBackslash",
     "#define X 1\n_Pragma(\"push_macro(\\\"X\\\")\")\n#undef X\n"
     "_Pragma(\"pop_macro(\\\"X\\\")\") _Pragma(\"a\\\\b\") X\n",
     "1"},
    {"PragmaOperatorOverLines", "a _Pragma(\n\"x\"\n) b\n", "a b"},
    // The unit's own _Pragma is a macro as any other, as for gcc.
    {"PragmaOperatorDefined", "#define _Pragma(x) [x]\n_Pragma(\"once\")\n", "[ once ]"},
    {"PragmaOperatorUndefined", "#undef _Pragma\n_Pragma(3)\n", "_Pragma ( 3 )"},
};

// push_macro and pop_macro as gcc reads them: the operand matched as
// written, the macro named by its leading letters and digits.
const StreamCase kPushPopCases[] = {
    {"Object", "#define X 1\n#pragma push_macro(\"X\")\n#undef X\n#define X 2\n"
               "#pragma pop_macro(\"X\")\nX\n", "1"},
    {"UndefinedAtPush", "#pragma push_macro(\"X\")\n#define X 2\n#pragma pop_macro(\"X\")\nX\n",
     "X"},
    {"FunctionLike", "#define F(a) a + 1\n#pragma push_macro(\"F\")\n#undef F\n#define F 3\n"
                     "#pragma pop_macro(\"F\")\nF(2)\n", "2 + 1"},
    {"Nested", "#define X 1\n#pragma push_macro(\"X\")\n#define X 2\n#pragma push_macro(\"X\")\n"
               "#define X 3\n#pragma pop_macro(\"X\")\nX\n#pragma pop_macro(\"X\")\nX\n"
               "#pragma pop_macro(\"X\")\nX\n", "2 1 1"},
    {"KeyAsWritten", "#pragma push_macro(\"X \")\n#define X 2\n#pragma pop_macro(\"X \")\nX\n",
     "X"},
    {"OtherKeyNoPop", "#pragma push_macro(\"X \")\n#define X 2\n#pragma pop_macro(\"X\")\nX\n",
     "2"},
    {"NoMacroName", "#pragma push_macro(\" X\")\n#define X 2\n#pragma pop_macro(\" X\")\nX\n",
     "2"},
    {"FromABody", "#define X 1\n#define SAVE _Pragma(\"push_macro(\\\"X\\\")\")\nSAVE\n"
                  "#define X 2\n#pragma pop_macro(\"X\")\nX\n", "1"},
    {"PoisonUndefines", "#define P 1\n#pragma GCC poison P\n#if 0\nP\n#endif\nx\n", "x"},
    {"IgnoredPragmas", "#pragma foo bar\n#pragma GCC foo\n#pragma STDC FP_CONTRACT ON\n"
                       "#pragma GCC diagnostic push\n#pragma message(\"m\")\nx\n", "x"},
};

// In Nested, X is saved as 1 and as 2 and then set to 3. The first pop gives 2, the second 1, and
// the third finds nothing saved and leaves 1, hence "2 1 1". Pushing an undefined name saves that
// state as well, so the pop in UndefinedAtPush removes the definition. In NoMacroName the operand
// begins with a blank and names no macro, so X keeps 2.
TEST(PreprocTest, PushAndPopMacro) {
  preproc_test::ExpectStreams(kPushPopCases);
}

// What gcc refuses or the front end does not model stops with the pragma's name.
const ErrorCase kPragmaErrors[] = {
    {"PoisonedUse", "#pragma GCC poison p q\nq\n", "attempt to use poisoned \"q\" in t.c:2:0"},
    {"PoisonedIfdef", "#pragma GCC poison p\n#ifdef p\n#endif\n",
     "attempt to use poisoned \"p\" in t.c:2:7"},
    {"PoisonedInABody", "_Pragma(\"GCC poison p\")\n#define M p\n",
     "attempt to use poisoned \"p\" in t.c:2:10"},
    {"PoisonedPush", "#pragma GCC poison p\n#pragma push_macro(\"p\")\n",
     "attempt to use poisoned \"p\" in t.c:2:0"},
    {"PoisonNoName", "#pragma GCC poison 3\n", "invalid #pragma GCC poison directive in t.c:1:0"},
    {"PoisonKeyword", "#pragma GCC poison int\n",
     "unsupported #pragma GCC poison of the keyword `int` in t.c:1:0"},
    {"PushNoString", "#pragma push_macro(X)\n", "invalid #pragma push_macro directive in t.c:1:0"},
    {"PopTwoStrings", "#pragma pop_macro(\"X\" \"Y\")\n",
     "invalid #pragma pop_macro directive in t.c:1:0"},
    {"GccError", "#pragma GCC error \"no\"\n", "#pragma GCC error: no in t.c:1:0"},
    {"GccWarningNoString", "#pragma GCC warning w\n",
     "invalid \"#pragma GCC warning\" directive in t.c:1:0"},
    {"DependencyMissing", "#pragma GCC dependency \"absent.h\"\n",
     "#pragma GCC dependency: absent.h: No such file or directory in t.c:1:0"},
    {"Pack", "#pragma pack(push, 1)\n",
     "unsupported pragma `pack`: it changes the layout of structures in t.c:1:0"},
    {"PackFromAMacro", "#define P _Pragma(\"pack(1)\")\nP\n",
     "unsupported pragma `pack`: it changes the layout of structures in t.c:2:0"},
    {"Target", "#pragma  GCC /* c */ target(\"no-sse2\")\n",
     "unsupported pragma `GCC target`: it changes predefined macros and the target in t.c:1:0"},
    {"DiagnosticError", "#pragma GCC diagnostic error \"-Wunused\"\n",
     "unsupported pragma `GCC diagnostic error`: gcc then refuses programs for warnings the "
     "front end does not give in t.c:1:0"},
};

TEST(PreprocDeathTest, PragmaErrors) {
  preproc_test::ExpectErrors(kPragmaErrors);
}

TEST(PreprocTest, DigraphsAndPragmaOperator) {
  preproc_test::ExpectStreams(kCodeFormCases);
}

// The position is that of the _Pragma itself, not of the token that breaks the form: NoClose gives
// 1:0 although the stray y comes later, and AtTheEnd gives 2:0 although nothing follows.
const ErrorCase kPragmaOperatorErrors[] = {
    {"NoString", "a _Pragma(x)\n", "_Pragma takes a parenthesized string literal in t.c:1:2"},
    {"NoParenthesis", "_Pragma \"x\"\n", "_Pragma takes a parenthesized string literal in t.c:1:0"},
    {"NoClose", "_Pragma(\"x\" y\n", "_Pragma takes a parenthesized string literal in t.c:1:0"},
    {"AtTheEnd", "a\n_Pragma", "_Pragma takes a parenthesized string literal in t.c:2:0"},
    {"OtherEscape", "_Pragma(\"\\x6fnce\")\n",
     "unsupported _Pragma string: it holds an escape sequence other than \\\" and \\\\, a line "
     "splice, or several literals in t.c:1:0"},
    {"TwoLiterals", "_Pragma(\"fo\" \"o\")\n",
     "unsupported _Pragma string: it holds an escape sequence other than \\\" and \\\\, a line "
     "splice, or several literals in t.c:1:0"},
    {"InAnArgument", "#define ID(x) x\nID(_Pragma(\"foo\"))\n",
     "unsupported _Pragma inside a macro argument in t.c:2:3"},
};

TEST(PreprocDeathTest, PragmaOperatorErrors) {
  preproc_test::ExpectErrors(kPragmaOperatorErrors);
}

// #include hands the parser the directive and the header name only: tokens
// after it are ignored with gcc's warning, and a line of macros is expanded
// to the header name.
struct IncludeCase {
  const char *name;
  const char *src;
  const char *header;  // the name the parser gets
  // Nonzero for the <...> form; the header token carries the same distinction in its non_decimal
  // field.
  int32_t angle;
  // The complete standard error of the row, not a part of it, so an empty string demands that
  // nothing is printed.
  const char *warnings;
};

// An x follows each directive to show that reading goes on properly at the next line. ExtraTokens
// is reported at the first extra token, column 15, but in ComputedExtra the semicolon comes from
// the body of H, so the position is that of H, 2:9. Skipped has a null header: the parser must get
// no #include at all.
const IncludeCase kIncludeCases[] = {
    {"Plain", "#include \"h.h\"\nx\n", "h.h", 0, ""},
    {"Angle", "#include <h.h>\nx\n", "h.h", 1, ""},
    {"ExtraTokens", "#include \"h.h\" r = 2;\nx\n", "h.h", 0,
     "warning: extra tokens at end of #include directive in t.c:1:15\n"},
    {"CommentAfter", "#include \"h.h\" /* c */ // d\nx\n", "h.h", 0, ""},
    {"Computed", "#define H \"c.h\"\n#include H\nx\n", "c.h", 0, ""},
    {"ComputedByCall", "#define Q(a) a\n#include Q(\"d/e.h\")\nx\n", "d/e.h", 0, ""},
    {"ComputedExtra", "#define H \"c.h\" ;\n#include H\nx\n", "c.h", 0,
     "warning: extra tokens at end of #include directive in t.c:2:9\n"},
    {"Skipped", "#if 0\n#include H\n#endif\nx\n", nullptr, 0, ""},
};

TEST(PreprocTest, IncludeLines) {
  // A global setting, on while messages are compared as exact text and set back to 0 at the end
  // for the tests that follow. The loop uses EXPECT and not ASSERT, so a failing row cannot leave
  // the function before the reset.
  PlainOutput = 1;
  for (const IncludeCase &c : kIncludeCases) {
    SCOPED_TRACE(c.name);
    // Starts before the source exists, so the capture covers the whole run. It must be ended by
    // GetCapturedStderr in the same round, as a second capture cannot start while one is open.
    testing::internal::CaptureStderr();
    std::string got;
    {
      preproc_test::Source source(c.src);
      for (;;) {
        TokenValue value{};
        TokenLocation loc{};
        int32_t number = source.Next(&value, &loc);
        if (number == 0) break;
        // The tokens are spelled out here because the text form prints a header name without its
        // delimiters, which would hide whether "..." or <...> was read.
        if (number == PT_INCLUDE) {
          got += "#include ";
        } else if (number == PT_STRINGLIT) {
          got += std::string(value.non_decimal ? "<" : "\"") + value.text +
                 (value.non_decimal ? "> " : "\" ");
        } else if (number == PT_IDENT) {
          got += std::string(value.text) + " ";
        } else {
          // Stands for any token of another kind, so a leftover such as = or ; after the header
          // name makes the comparison fail.
          got += "? ";
        }
        // Comes after the text has been copied into got, since it frees that text.
        TokenValueRelease(number, &value);
      }
    }
    EXPECT_EQ(testing::internal::GetCapturedStderr(), c.warnings);
    // Built in the same spelling as got, with a blank after each item: "#include <h.h> x " for
    // Angle, and just "x " for Skipped.
    std::string want = "x ";
    if (c.header != nullptr)
      want = std::string("#include ") + (c.angle ? "<" : "\"") + c.header +
             (c.angle ? "> " : "\" ") + want;
    EXPECT_EQ(got, want);
  }
  PlainOutput = 0;
}

// Errors of computed names point at the operand in the directive, column 9, and not into the
// macro's definition. In ComputedNumber X1 is no macro, so it stays an identifier and fails as
// ComputedNothing does, with the same message.
const ErrorCase kIncludeErrors[] = {
    {"ComputedAngle", "#define H <h.h>\n#include H\n",
     "#include of a macro that expands to a <...> header name is not supported; write the "
     "header name in the directive, or let the macro expand to a \"...\" name in t.c:2:9"},
    {"ComputedEscape", "#define H \"h\\x2eh\"\n#include H\n",
     "#include of a macro that expands to a string literal with an escape sequence, a line "
     "splice or a joined literal is not supported in t.c:2:9"},
    {"ComputedJoined", "#define H \"h\" \".h\"\n#include H\n",
     "#include of a macro that expands to a string literal with an escape sequence, a line "
     "splice or a joined literal is not supported in t.c:2:9"},
    {"ComputedNothing", "#define H\n#include H\n",
     "#include expects \"FILENAME\" or <FILENAME> in t.c:2:9"},
    {"ComputedNumber", "#include X1\n", "#include expects \"FILENAME\" or <FILENAME> in t.c:1:9"},
};

// These are fatal, unlike the extra tokens above, which give a warning and let the run go on; so
// they need the child process.
TEST(PreprocDeathTest, IncludeErrors) {
  preproc_test::ExpectErrors(kIncludeErrors);
}

}  // namespace

