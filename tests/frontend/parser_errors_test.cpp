// Syntax errors of the push parser: the reworded bison messages with their
// hints, and the errors the grammar actions raise themselves.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <ostream>
#include <string>

#include "tests/frontend/parser_support.h"

namespace {

using parser_test::Literal;
using parser_test::Parse;
using parser_test::Recorder;

// The hint constants hold the expected output whole, closing newline included. The table test
// appends them to the message and matches the entire error output, so one changed space or a lost
// newline makes a case fail. A hint reworded in the parser has to be reworded here too.
const char kSemicolonHint[] =
    "The parser was looking for a semicolon before this token; check the end of the previous "
    "statement or declaration.\n";
// Wanted for an unexpected `;` when the message lists no expected token, as in `x = ;`. If the
// message expects `Ensure` or `)` at the `;`, the table wants kEnsureHint or
// kSemicolonBeforeParenHint instead.
const char kSemicolonInExpressionHint[] =
    "A semicolon appeared where the parser was still expecting an expression. Check the tokens "
    "immediately before `;`; an initializer, return value, argument, or operand may be "
    "missing.\n";
const char kEnsureHint[] =
    "A function specification starts with `Require <pre>` and must then provide `Ensure "
    "<post>`. Do not separate `Require` and `Ensure` with an extra semicolon or close the "
    "annotation before `Ensure`; write `Require emp Ensure emp`.\n";
const char kCloseParenHint[] =
    "A closing parenthesis appeared where another item was expected; check for a trailing "
    "comma or a missing expression/declaration before `)`.\n";
const char kBraceHint[] =
    "The parser reached `{` before the matching `)` was closed. In conditions and parameter "
    "lists, close the parenthesized part before starting the block, for example `if (cond) { "
    "... }`.\n";
// The reverse of kEnsureHint: here `Ensure` is the unexpected token and `)` is among the expected
// ones, as in `Require (emp Ensure emp`.
const char kRequireParenHint[] =
    "The Require clause likely has an unclosed parenthesized expression before `Ensure`; add "
    "the missing `)` before the Ensure clause.\n";
const char kSemicolonBeforeParenHint[] =
    "The parser reached `;` before the matching `)` was closed. Close the parenthesized "
    "expression before the semicolon, for example `return (1);`.\n";
const char kExternCoqHint[] =
    "`Extern Coq` declarations must not mix type/kind declarations written with `::` and "
    "term/type declarations written with `:` in the same annotation. Split them into separate "
    "annotations, for example `/*@ Extern Coq (A :: *) */` followed by `/*@ Extern Coq (x : A) "
    "*/`.\n";
// One constant with two output lines: the newline in the middle separates them, so a case that
// uses it expects both, in this order.
const char kInvHint[] =
    "`Inv` must be followed by a loop invariant assertion, for example `Inv emp` or `Inv n >= 0 "
    "&& emp`.\nUse `FillInv` only when you intentionally leave the invariant as a hole for "
    "later synthesis.\n";
const char kWhichImpliesHint[] =
    "`which implies` transforms one assertion into another. Write a target assertion after it, "
    "for example `P which implies Q`, optionally followed by `by strategy`.\n";
const char kAndAndHint[] =
    "After an `exists`/`forall` quantifier comma, the parser expects an assertion body; write "
    "that assertion before `&&`.\n";
const char kBracketCommaHint[] =
    "In a bracketed quantifier variable list, variable names are separated by spaces, not "
    "commas; write `exists [x y : Z]`.\n";
// The variable name is part of the text, so this constant fits just those cases that bind `x`
// twice. A case with another name would need its own string.
const char kRebindHint[] =
    "Quantified variable `x' is already bound in this quantifier group. Use a different name, "
    "or start a nested quantified assertion after a comma if you intentionally want a fresh "
    "shadowing variable.\n";

// One row of the error table: a source text that must end the process, and the exact output it
// must leave behind.
struct ErrorCase {
  // Becomes the last part of the test's name, so it has to be unique in the table and made of
  // letters, digits and underscores, as GoogleTest demands.
  const char *name;
  // The line and column in `message` point into this text, so adding or removing a character
  // before the error moves the expected position.
  const char *src;
  // Includes the trailing ` in t.c:line:column`. The newline is left out because the test adds it.
  const char *message;  // the fatal line without "fatal error: "
  // An empty string is a check too: the match then ends right after the message line, so a hint
  // printed by mistake fails the case.
  std::string hints;    // the hint lines in order
};

// Names the case in test output instead of dumping its bytes.
void PrintTo(const ErrorCase &c, std::ostream *os) { *os << c.name; }

// Columns count from 0: in `void f() { f(x, ); }` the `)` is at offset 16 and the row expects
// 1:16. The four rows with an unexpected `}` expect one less than the brace's offset: in `int x =
// 1 }` the brace is at 10 and the row says 1:9. Take the column of a new row from the real output
// rather than by counting.
const ErrorCase kErrorCases[] = {
    // Reworded bison messages.
    {"MissingSemicolonAtFileScope", "int x = 1 }",
     "Syntax error: unexpected token '}'; expected ';' in t.c:1:9", kSemicolonHint},
    {"MissingSemicolonAfterStatement", "void f() { x = 1 }",
     "Syntax error: unexpected token '}'; expected ';' in t.c:1:16", kSemicolonHint},
    {"MissingSemicolonAfterReturn", "void f() { return }",
     "Syntax error: unexpected token '}'; expected ';' in t.c:1:17", kSemicolonHint},
    {"MissingSemicolonAfterBreak", "void f() { break }",
     "Syntax error: unexpected token '}'; expected ';' in t.c:1:16", kSemicolonHint},
    {"MissingOperand", "void f() { x = ; }", "Syntax error: unexpected token ';' in t.c:1:15",
     kSemicolonInExpressionHint},
    {"RequireWithoutEnsure", "int f() /*@ Require emp */ ;",
     "Syntax error: unexpected token '*/'; expected 'Ensure' in t.c:1:24", kEnsureHint},
    {"SemicolonBeforeEnsure", "int f() /*@ Require emp ; */ ;",
     "Syntax error: unexpected token ';'; expected 'Ensure' in t.c:1:24", kEnsureHint},
    {"BraceBeforeParen", "void f() { if (x { }",
     "Syntax error: unexpected token '{'; expected ')' in t.c:1:17", kBraceHint},
    {"ReturnAfterReturnValue", "void f() { return x return",
     "Syntax error: unexpected token 'return'; expected '}' or ';' or '/*@ by' in t.c:1:20",
     kSemicolonHint},
    {"TrailingComma", "void f() { f(x, ); }", "Syntax error: unexpected token ')' in t.c:1:16",
     kCloseParenHint},
    {"EndOfFileInStatement", "x = 1",
     "Syntax error: unexpected token end of file; expected '}' or ';' in t.c:1:0", ""},
    {"UnclosedParenInRequire", "int f() /*@ Require (emp Ensure emp */;",
     "Syntax error: unexpected token 'Ensure'; expected ')' or ':' in t.c:1:25", kRequireParenHint},
    {"SemicolonInsideParens", "void f() { return (1; }",
     "Syntax error: unexpected token ';'; expected ')' in t.c:1:20", kSemicolonBeforeParenHint},
    {"ChainedAssignment", "x = y = 1;",
     "Syntax error: unexpected token '='; expected '}' or ';' in t.c:1:6", ""},
    // C takes these after sizeof; they are refused by name.
    {"SizeofAssignment", "void f() { return sizeof(x = 5); }",
     "sizeof of an assignment (`sizeof(x = y)`) is not supported: assignment is a statement of its "
     "own in t.c:1:27",
     ""},
    {"SizeofCompoundAssignment", "void f() { return sizeof(x <<= 1); }",
     "sizeof of an assignment (`sizeof(x = y)`) is not supported: assignment is a statement of its "
     "own in t.c:1:27",
     ""},
    {"SizeofComma", "void f() { return sizeof(a, b, c); }",
     "sizeof of a comma expression (`sizeof(a, b)`) is not supported in t.c:1:26", ""},
    // Elsewhere they stay syntax errors.
    {"CommaInParentheses", "void f() { g(1, (a, b)); }",
     "Syntax error: unexpected token ','; expected ')' in t.c:1:18", ""},
    {"ExternCoqMixedForms", "/*@ Extern Coq (A :: *) (x : A) */",
     "Extern Coq declaration mixes kind and term forms in t.c:1:27", kExternCoqHint},
    // Errors of the C actions.
    {"BitIntWidth", "_BitInt(64) x;", "Only _BitInt(128) is supported currently in t.c:1:8", ""},
    {"SignedBitIntWidth", "signed _BitInt(7) x;",
     "Only signed _BitInt(128) is supported currently in t.c:1:15", ""},
    {"UnsignedBitIntWidth", "unsigned _BitInt(127) x;",
     "Only unsigned _BitInt(128) is supported currently in t.c:1:17", ""},
    {"UnknownFieldStrategy", "struct Q /*@ field_strategy merge */ { int v; };",
     "Unknown field strategy `merge`; expected `split` or `update` in t.c:1:13", ""},
    {"NotAFieldStrategy", "struct Q /*@ strategy update */ { int v; };",
     "Expected `field_strategy` annotation, got `strategy` in t.c:1:13", ""},
    {"BasicAsm", "void f() { asm(\"nop\"); }",
     "Basic asm is not supported; use extended asm with ':' sections in t.c:1:11", ""},
    {"AsmGoto", "void f() { asm goto (\"nop\" : : : ); }", "asm goto is not supported in t.c:1:11",
     ""},
    {"AsmInline", "void f() { asm volatile inline (\"nop\" : : : ); }",
     "asm inline qualifier is not supported in t.c:1:11", ""},
    // Errors of the annotation actions.
    {"EmptyInvariant", "/*@ Inv */",
     "Loop invariant is empty; expected an assertion after 'Inv' in t.c:1:4", kInvHint},
    {"InvariantOfSemicolon", "//@ Inv ;\n",
     "Loop invariant is empty; expected an assertion after 'Inv' in t.c:1:8", kInvHint},
    {"WhichImpliesWithoutTarget", "/*@ P which implies */",
     "'which implies' requires a target assertion before the annotation closes in t.c:1:19",
     kWhichImpliesHint},
    {"WhichImpliesThenSemicolon", "/*@ P which implies ; */",
     "'which implies' requires a target assertion before the annotation closes in t.c:1:20",
     kWhichImpliesHint},
    {"WhichImpliesLineForm", "//@ P which implies\n",
     "'which implies' requires a target assertion before the annotation line ends in t.c:1:19",
     kWhichImpliesHint},
    {"QuantifierBodyAndAnd", "/*@ forall x, && emp */",
     "Syntax error: unexpected token '&&' in t.c:1:14", kAndAndHint},
    {"BracketBinderComma", "/*@ exists [x, y], emp */",
     "Syntax error: unexpected token ','; expected ':' in t.c:1:13", kBracketCommaHint},
    {"QuantifierRebind", "/*@ exists x x, emp */",
     "Redefinition of quantified variable `x' in t.c:1:11", kRebindHint},
    {"QuantifierRebindAgainstList", "/*@ forall x (y x : Z), emp */",
     "Redefinition of quantified variable `x' in t.c:1:11", kRebindHint},
    {"QuantifierRebindInsideList", "/*@ exists (x y x : Z), emp */",
     "Redefinition of quantified variable `x' in t.c:1:18", kRebindHint},
    {"AssertBeforeWhichImplies", "/*@ Assert P which implies Q */",
     "Unexpected Assert before which implies in t.c:1:13", ""},
    {"MarkedGivenSource", "/*@ Given x of y */",
     "marked Given sources have been removed in t.c:1:15", ""},
    {"DuplicateInvariantSelector", "/*@ Inv $ (s) a: P $ (t) */",
     "Duplicate specification selector in invariant case in t.c:1:25", ""},
    {"DuplicateAssertionSelector", "/*@ $ (s) a: P; b: Q $ (t) */",
     "Duplicate specification selector in assertion case in t.c:1:27", ""},
    {"DuplicateWhichImpliesSelector", "/*@ P $ (s) which implies Q $ (t) */",
     "Duplicate specification selector in which implies in t.c:1:34", ""},
};

// The fixture has no state of its own; it exists to carry the row. Each row becomes a separate
// test, so one failing message does not hide the others.
class ParserErrorDeathTest : public testing::TestWithParam<ErrorCase> {};

// The parse runs in a child process, because a syntax error ends the process with status 1. The
// child's error output is matched from `^` to `$`, so extra text before or after fails as well.
// The text goes through Literal because it holds characters such as `*`, `(` and `$` that a
// regular expression would read as operators. A parse that returns normally also fails the test.
TEST_P(ParserErrorDeathTest, MessageAndHintsByteForByte) {
  const ErrorCase &c = GetParam();
  std::string want = std::string("fatal error: ") + c.message + "\n" + c.hints;
  EXPECT_EXIT(
      {
        Recorder rec;
        Parse(c.src, &rec);
      },
      testing::ExitedWithCode(1), "^" + Literal(want) + "$");
}

// Without the name function GoogleTest would number the rows, and inserting one in the middle
// would rename the tests after it.
INSTANTIATE_TEST_SUITE_P(Table, ParserErrorDeathTest, testing::ValuesIn(kErrorCases),
                         [](const testing::TestParamInfo<ErrorCase> &info) {
                           return std::string(info.param.name);
                         });

// The bit-field width goes through the constant-context check: a plain width
// is left to its caller (the grammar warns that it is ignored); one with a
// shift is checked against the constant shift rules first.
TEST(ParserBitFieldTest, PlainWidthIsIgnoredWithAWarning) {
  // The capture has to start before the parse, since the warning is written while the declaration
  // is being parsed. This input does not end the process, so no child is needed.
  testing::internal::CaptureStderr();
  Recorder rec;
  Parse("struct P { int x : 3; };", &rec);
  std::string err = testing::internal::GetCapturedStderr();
  // Looks for a part of the text, so the warning's prefix and position are left open. The whole
  // output is printed if the search fails.
  EXPECT_NE(err.find("bitfield width is ignored for this declaration"), std::string::npos) << err;
}

// The width is dropped but the member stays marked, in every declarator of a
// list and through a copy of the field list, so that the verifier can refuse
// to model it.
TEST(ParserBitFieldTest, MembersWithAWidthStayMarked) {
  // Captured just to keep the two widths' warnings out of the test log; the text is thrown away
  // below.
  testing::internal::CaptureStderr();
  Recorder rec;
  Parse("struct P { int a, *b : 1; unsigned c : 2, d[2]; int e; };", &rec);
  testing::internal::GetCapturedStderr();
  ASSERT_EQ(rec.items.size(), 1u);
  ASSERT_EQ(rec.At(0)->kind, PP_STRUCT_DEF);
  // The copy is a separate list that the test has to free itself. It is taken before either walk,
  // so both lists are read in the same state.
  ParsedVarDeclList *copy = ParsedVarDeclListCopy(rec.At(0)->record.fields);
  std::string marks, copied;
  // One digit per field in list order. The three member declarations form a single flat list a, b,
  // c, d, e, of which b and c have a width, hence "01100". The mark belongs to the declarator: `a`
  // and `*b : 1` share one `int` and still differ.
  for (const ParsedVarDeclList *f = rec.At(0)->record.fields; f != nullptr; f = f->next) {
    marks += f->decl->bitfield ? '1' : '0';
  }
  for (const ParsedVarDeclList *f = copy; f != nullptr; f = f->next) {
    copied += f->decl->bitfield ? '1' : '0';
  }
  // Freed before the checks; the two strings already hold what they compare.
  ParsedVarDeclListFree(copy);
  EXPECT_EQ(marks, "01100");
  EXPECT_EQ(copied, marks);
}

// The count 40 is outside [0, 32), so the parse ends with an error where a plain width would just
// get the warning. Column 21 is the offset of `<<`, not of the count or of the field.
TEST(ParserBitFieldDeathTest, ShiftedBitFieldWidthFollowsTheConstantShiftRules) {
  EXPECT_EXIT(
      {
        Recorder rec;
        Parse("struct P { int x : 1 << 40; };", &rec);
      },
      testing::ExitedWithCode(1),
      "^" +
          Literal("fatal error: Shift count is outside the range [0, 32) in a constant "
                  "expression in t.c:1:21\n") +
          "$");
}

// A million nested parentheses fill the stacks to their last capacity.
TEST(ParserStackDeathTest, MemoryExhaustedAtOneMillionEntries) {
  // The tokens spell `x = ((((...`, and each open parenthesis keeps an entry. With `x` and `=`
  // already on the stacks, a million more entries cannot fit, so one of the pushes must end the
  // process with status 1. The other ways out are told apart: abort for a capacity above the
  // limit, 3 for a loop that finished at exactly 1000000, and 4 for one that finished below it.
  EXPECT_EXIT(
      {
        PlainOutput = 1;
        SetCurrentFileName("t.c");
        Recorder rec;
        CParserState *state = CParserStateNew();
        CParserValue x{};
        x.tok.text = strdup("x");
        CParserPush(state, PT_IDENT, &x, nullptr, parser_test::Record, &rec);
        CParserPush(state, PT_EQ, nullptr, nullptr, parser_test::Record, &rec);
        int64_t capacity = 0;
        for (int i = 0; i < 1000000; ++i) {
          // The push that no longer fits does not return, so the last capacity seen is from the
          // push before it. A null location is why the message says 1:1.
          CParserPush(state, PT_LPAREN, nullptr, nullptr, parser_test::Record, &rec);
          // Read after each push and not just at the end, so that a growth step past the limit is
          // caught when it happens.
          capacity = CParserStackCapacity(state);
          // Dies by a signal, which cannot be mistaken for the expected exit status 1.
          if (capacity > 1000000) abort();
        }
        exit(capacity == 1000000 ? 3 : 4);
      },
      testing::ExitedWithCode(1),
      "^" + Literal("fatal error: Syntax error: memory exhausted in t.c:1:1\n") + "$");
}

// Token numbers outside the grammar's range are the invalid token.
TEST(ParserPushDeathTest, UnknownTokenNumberIsInvalid) {
  // Each number gets a child and a state of its own, because the first bad token ends the process.
  // The error comes on the very first push, before an item could be complete, so a null pointer is
  // passed where other tests pass a Recorder.
  for (int32_t token : {7, 257, 436}) {
    // Adds the token number to a failure message; the expected text is the same for the three
    // numbers and would not tell them apart.
    SCOPED_TRACE(token);
    EXPECT_EXIT(
        {
          PlainOutput = 1;
          SetCurrentFileName("t.c");
          CParserState *state = CParserStateNew();
          CParserPush(state, token, nullptr, nullptr, parser_test::Record, nullptr);
        },
        testing::ExitedWithCode(1),
        "^" + Literal("fatal error: Syntax error: unexpected token invalid token in t.c:1:1\n") +
            "$");
  }
}

// Without a location the error falls back on the current source location.
TEST(ParserReportDeathTest, NullLocationUsesTheCurrentLocation) {
  EXPECT_EXIT(
      {
        PlainOutput = 1;
        SetCurrentFileName("t.c");
        SetCurrentLocation("t.c", 3, 4);
        CParserReportSyntaxError(nullptr, "syntax error, unexpected PT_SEMI");
      },
      testing::ExitedWithCode(1),
      "^" + Literal(std::string("fatal error: Syntax error: unexpected token ';' in t.c:3:4\n") +
                    kSemicolonInExpressionHint) +
          "$");
}

// Input and output of the rewording step alone: `want` has no `fatal error: `, position or hint,
// which belong to the report around it.
struct RewordCase {
  const char *name;
  const char *bison;
  const char *want;
};

// The rows fix the fallbacks as well as the plain case. A name without a description stays as
// bison wrote it, unquoted. Descriptions that are words, such as `end of file` and `type name`,
// have no quotes, while literal tokens do. A text that does not start as a syntax error is kept
// and gets the prefix, so `memory exhausted` becomes `Syntax error: memory exhausted`.
const RewordCase kRewordCases[] = {
    {"ExpectedToken", "syntax error, unexpected PT_STARSLASH, expecting PT_ENSURE",
     "Syntax error: unexpected token '*/'; expected 'Ensure'"},
    {"Alternatives", "syntax error, unexpected PT_RETURN, expecting PT_RBRACE or PT_SEMI",
     "Syntax error: unexpected token 'return'; expected '}' or ';'"},
    {"WordsAndEnd", "syntax error, unexpected $end, expecting PT_IDENT or PT_TIDENT",
     "Syntax error: unexpected token end of file; expected identifier or type name"},
    {"NamesWithoutDescription", "syntax error, unexpected PT_VIRTUAL_ELSE, expecting PT_GOTO",
     "Syntax error: unexpected token PT_VIRTUAL_ELSE; expected PT_GOTO"},
    {"UnknownPtName", "syntax error, unexpected PT_NOT_A_TOKEN",
     "Syntax error: unexpected token PT_NOT_A_TOKEN"},
    {"Bare", "syntax error", "Syntax error"},
    {"NotASyntaxMessage", "memory exhausted", "Syntax error: memory exhausted"},
};

TEST(ParserReword, Table) {
  for (const RewordCase &c : kRewordCases) {
    SCOPED_TRACE(c.name);
    // Returns a new heap string that the caller must release with free. EXPECT_STREQ does not
    // leave the loop on a mismatch, so the free is reached in that case too.
    char *got = CParserRewordSyntaxError(c.bison);
    EXPECT_STREQ(got, c.want);
    free(got);
  }
}

// A null result means that there is no description, which is different from `$undefined`, whose
// description is `an unknown token`. One description may cover two spellings, as in
// `'data_at'/'store'`.
TEST(ParserReword, DescriptionsCoverTheTable) {
  EXPECT_STREQ(CParserTokenDescription("PT_DATA_AT"), "'data_at'/'store'");
  EXPECT_STREQ(CParserTokenDescription("PT_PERCENTEQ"), "'%='");
  EXPECT_STREQ(CParserTokenDescription("PT_PRINT_USER_ASSERTION"), "'Print user assertion'");
  EXPECT_STREQ(CParserTokenDescription("$undefined"), "an unknown token");
  EXPECT_EQ(CParserTokenDescription("PT_ASM_OPERAND"), nullptr);
  EXPECT_EQ(CParserTokenDescription("UNANNOTATED_CALL"), nullptr);
}

// ExternCoqForms is global state, so the test resets it first and leaves it reset for the tests
// after it in the same process.
TEST(ParserExternCoqForms, FlagsOnlyCountInsideExternCoq) {
  ExternCoqFormReset();
  // Noted before a Begin, so neither call may set a flag. Otherwise a `:` elsewhere in the source
  // could count as a form of a later Extern Coq.
  ExternCoqFormNoteColon();
  ExternCoqFormNoteColonColon();
  EXPECT_EQ(ExternCoqForms.colon, 0);
  EXPECT_EQ(ExternCoqForms.colon_colon, 0);
  ExternCoqFormBegin();
  ExternCoqFormNoteColonColon();
  EXPECT_EQ(ExternCoqForms.inside, 1);
  EXPECT_EQ(ExternCoqForms.colon, 0);
  EXPECT_EQ(ExternCoqForms.colon_colon, 1);
  // Both flags are now set, which is the mixture that the ExternCoqMixedForms row reports as an
  // error.
  ExternCoqFormNoteColon();
  EXPECT_EQ(ExternCoqForms.colon, 1);
  // A second Begin with no Reset between them must clear both flags, so that one annotation does
  // not pass its form on to the next.
  ExternCoqFormBegin();
  EXPECT_EQ(ExternCoqForms.colon, 0);
  EXPECT_EQ(ExternCoqForms.colon_colon, 0);
  ExternCoqFormReset();
  EXPECT_EQ(ExternCoqForms.inside, 0);
}

// The two forms follow each other in one source. If the `::` of the first annotation were
// remembered, the `:` of the second would be refused as a mixture, although each annotation is
// correct alone.
TEST(ParserExternCoqForms, OneFormPerAnnotationParses) {
  Recorder rec;
  parser_test::ParseOk("/*@ Extern Coq (A :: *) */ /*@ Extern Coq (x : A) */", &rec);
  ASSERT_EQ(rec.items.size(), 2u);
  EXPECT_EQ(rec.At(0)->kind, PP_EXTERN_COQ_TYPES);
  EXPECT_EQ(rec.At(1)->kind, PP_EXTERN_COQ_TERMS);
}

// Literals joined after preprocessing hold at most 65535 bytes, as one
// literal does: the joins are not a way past the limit (nor a quadratic
// copy of many pieces).
TEST(ParserStringJoinDeathTest, JoinedLiteralKeepsTheLengthLimit) {
  // Shared by both parses. 40000 and 25535 make exactly 65535 bytes, the longest literal accepted;
  // the second parse has one more `b` and must fail. Each piece is far below the limit, so it is
  // the joined length that counts.
  const std::string first(40000, 'a');
  Recorder ok;
  parser_test::ParseOk("#define S \"" + first + "\"\nchar *s = S /* c */ \"" +
                           std::string(25535, 'b') + "\";\n",
                       &ok);
  EXPECT_EXIT(
      {
        Recorder rec;
        Parse("#define S \"" + first + "\"\nchar *s = S /* c */ \"" + std::string(25536, 'b') +
                  "\";\n",
              &rec);
      },
      testing::ExitedWithCode(1),
      "^fatal error: compiler limit: String exceeds 65535 bytes in length in t.c:2:25557\n$");
}

}  // namespace
