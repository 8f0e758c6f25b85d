// Inline asm statements: parsing, template pieces, printing back, copies and
// errors.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ostream>
#include <string>

#include "frontend/inline_asm.h"
#include "frontend/parsed_assertion.h"
#include "tests/frontend/parser_support.h"

namespace {

using parser_test::Literal;
using parser_test::Names;
using parser_test::Parse;
using parser_test::ParseOk;
using parser_test::Recorder;

// Parses one statement inside a function body and returns its PP_ASM item.
const ParsedAsmStmt *ParseAsm(const std::string &stmt, Recorder *rec) {
  ParseOk("void f() {\n" + stmt + "\n}", rec);
  for (const parser_test::Received &r : rec->items) {
    // The result is borrowed from an item reached through rec, so callers keep the Recorder in
    // scope for as long as they use the statement.
    if (r.item->kind == PP_ASM) return r.item->asm_stmt;
  }
  return nullptr;
}

// Gives "?" for a null or non-variable assertion, so a bad copy shows up as a failed comparison
// with the expected name and not as a crash.
std::string S_Name(const ParsedAssertion *a) {
  return a != nullptr && a->kind == PA_VAR ? a->name : "?";
}

// ParsedAsmStmtToString hands back a heap string. It is copied before it is freed, so callers have
// no buffer to release.
std::string Printed(const ParsedAsmStmt *stmt) {
  char *text = ParsedAsmStmtToString(stmt);
  std::string out = text;
  free(text);
  return out;
}

struct PrintCase {
  const char *name;
  const char *src;
  const char *want;
};

// The rows pin down how printing normalizes the source. `asm` becomes `__asm__`, sections that
// were left out still get their colon, and an annotation stands on its own line between two
// literals. Where one side has no literal an empty one is printed: a template that starts with an
// Inv annotation prints "" before it. Expressions gain parentheses, so `*p` comes back as `(*p)`.
const PrintCase kPrintCases[] = {
    {"VolatileWithEmptySections", "asm volatile(\"nop\" : : : \"memory\");",
     "__asm__ volatile(\"nop\" :  :  : \"memory\");\n"},
    {"Operands", "asm(\"mov %1, %0\" : \"=r\"(x) : \"r\"(y));",
     "__asm__(\"mov %1, %0\" : \"=r\"(x) : \"r\"(y) : );\n"},
    {"NamedOperandsAndClobbers",
     "__asm__ (\"add %[a], %[b]\" : [b] \"+r\"(y) : [a] \"r\"(x), \"m\"(z) : \"cc\", \"memory\");",
     "__asm__(\"add %[a], %[b]\" : [b] \"+r\"(y) : [a] \"r\"(x), \"m\"(z) : \"cc\", "
     "\"memory\");\n"},
    {"AnnotationBetweenLiterals", "asm(\"a\" /*@ P */ \"b\" : );",
     "__asm__(\"a\"\n/*@ P */\n\"b\" :  :  : );\n"},
    {"AssertAnnotation", "asm(\"a\" /*@ Assert P */ \"b\" : );",
     "__asm__(\"a\"\n/*@ Assert P */\n\"b\" :  :  : );\n"},
    {"AnnotationFirstAndLast", "asm(/*@ Inv P */ \"x\" /*@ a ==> b */ : );",
     "__asm__(\"\"\n/*@ Inv P */\n\"x\"\n/*@ a ==> b */\n\"\" :  :  : );\n"},
    {"BranchAnnotations",
     "asm(\"a\" /*@ Branch name c: P; d */ \"b\" /*@ Branch join c d into e with Assert P by s */ "
     ": );",
     "__asm__(\"a\"\n/*@ Branch name c: P; d */\n\"b\"\n/*@ Branch join c d into e with Assert P "
     "by "
     "s */\n\"\" :  :  : );\n"},
    {"OperandsAnnotation",
     "/*@ Operands op%0 : register<int>(x, \"w\") p : memory<unsigned char *>(*p, \"rw\") */\n"
     "asm volatile(\"mov %1, %0\" : \"=r\"(x) : \"m\"(*p));",
     "/*@ Operands\n  op%0 : register<int>(x, \"w\")\n  p : memory<unsigned char (*)>((*p), "
     "\"rw\")\n*/\n"
     "__asm__ volatile(\"mov %1, %0\" : \"=r\"(x) : \"m\"((*p)) : );\n"},
    {"EscapesInTemplate", "asm(\"a\\tb\\nc\\\"d\\\\e\\rf\" : );",
     "__asm__(\"a\\tb\\nc\\\"d\\\\e\\rf\" :  :  : );\n"},
};

TEST(AsmPrint, ByteForByte) {
  for (const PrintCase &c : kPrintCases) {
    SCOPED_TRACE(c.name);
    // A fresh Recorder for each row: ParseAsm returns the first asm item it finds, which must not
    // be one left by an earlier row.
    Recorder rec;
    const ParsedAsmStmt *stmt = ParseAsm(c.src, &rec);
    // A failed ASSERT leaves the whole test, so the rows after one that yields no asm item do not
    // run.
    ASSERT_NE(stmt, nullptr);
    EXPECT_EQ(Printed(stmt), c.want);
  }
}

// A copy prints the same and shares nothing: freeing it leaves the original
// intact (the sanitizer watches).
TEST(AsmPrint, CopyPrintsTheSame) {
  for (const PrintCase &c : kPrintCases) {
    SCOPED_TRACE(c.name);
    Recorder rec;
    const ParsedAsmStmt *stmt = ParseAsm(c.src, &rec);
    ASSERT_NE(stmt, nullptr);
    // The reference text for both later checks, taken before the copy exists, so a change made to
    // the original by copying would show too.
    std::string before = Printed(stmt);
    ParsedAsmStmt *copy = ParsedAsmStmtCopy(stmt);
    EXPECT_EQ(Printed(copy), before);
    ParsedAsmStmtFree(copy);
    // Printing walks the whole original again. If the copy had shared a node or string with it,
    // this would read memory that was just freed.
    EXPECT_EQ(Printed(stmt), before);
  }
}

TEST(AsmPrint, StreamAndStringFormsAgree) {
  Recorder rec;
  const ParsedAsmStmt *stmt = ParseAsm("asm volatile(\"a\" /*@ P */ \"b\" : \"=r\"(x));", &rec);
  FILE *out = tmpfile();
  ParsedAsmStmtPrint(out, stmt);
  // The temporary file started out empty, so the position after printing is the number of bytes
  // printed.
  long length = ftell(out);
  // A stream that was written needs a reposition before it is read; this one also puts the read
  // back at byte 0.
  rewind(out);
  std::string streamed(static_cast<size_t>(length), '\0');
  ASSERT_EQ(fread(streamed.data(), 1, streamed.size(), out), streamed.size());
  fclose(out);
  EXPECT_EQ(streamed, Printed(stmt));
}

TEST(AsmPrint, StringLiteralEscapes) {
  FILE *out = tmpfile();
  // Tab, newline, return, quote and backslash come out as two-character escapes, while byte 1
  // passes through raw. Seven input bytes thus give 5 * 2 + 2 + 2 quotes = 14. The hex escape in
  // the C++ source ends before the last x, which is not a hex digit.
  AsmStringLiteralPrint(out, "\t\n\r\"\\\x01x");
  long length = ftell(out);
  rewind(out);
  std::string got(static_cast<size_t>(length), '\0');
  ASSERT_EQ(fread(got.data(), 1, got.size(), out), got.size());
  fclose(out);
  EXPECT_EQ(got, "\"\\t\\n\\r\\\"\\\\\x01x\"");
}

// The texts are joined into one string, and the list of positions remembers where each literal
// began, so an offset in the joined text can be traced back to the source.
TEST(AsmTemplate, AdjacentLiteralsKeepTheirSeam) {
  Recorder rec;
  const ParsedAsmStmt *stmt = ParseAsm("asm(\"mov \" \"%0\" : );", &rec);
  ASSERT_NE(stmt, nullptr);
  const ParsedAsmTemplate *tmpl = stmt->template_;
  EXPECT_STREQ(tmpl->text, "mov %0");
  const ParsedAsmTextPos *p = tmpl->positions;
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->offset, 0u);
  // exact is 1 where the position came from a piece recorded for that literal, and 0 where only a
  // fallback was at hand, as in the macro test.
  EXPECT_EQ(p->exact, 1);
  EXPECT_STREQ(p->loc->file, "t.c");
  EXPECT_EQ(p->loc->line, 2);
  EXPECT_EQ(p->loc->column, 4);
  ASSERT_NE(p->next, nullptr);
  // "mov " is four bytes long, so the second literal starts at offset 4. Its opening quote is at
  // column 11 of the statement.
  EXPECT_EQ(p->next->offset, 4u);
  EXPECT_EQ(p->next->exact, 1);
  EXPECT_EQ(p->next->loc->column, 11);
  EXPECT_EQ(p->next->next, nullptr);
}

TEST(AsmTemplate, AnnotationOffsetsAndPieces) {
  Recorder rec;
  const ParsedAsmStmt *stmt = ParseAsm("asm(\"a\" /*@ P */ \"b\" : );", &rec);
  ASSERT_NE(stmt, nullptr);
  const ParsedAsmTemplate *tmpl = stmt->template_;
  EXPECT_STREQ(tmpl->text, "ab");
  ASSERT_NE(tmpl->positions, nullptr);
  EXPECT_EQ(tmpl->positions->offset, 0u);
  EXPECT_EQ(tmpl->positions->loc->column, 4);
  ASSERT_NE(tmpl->positions->next, nullptr);
  EXPECT_EQ(tmpl->positions->next->offset, 1u);
  EXPECT_EQ(tmpl->positions->next->loc->column, 17);
  EXPECT_EQ(tmpl->positions->next->exact, 1);
  ASSERT_NE(tmpl->annotations, nullptr);
  // The annotation adds no bytes to the text. Its offset 1 places it after "a" and before "b", the
  // same offset at which the second literal begins.
  EXPECT_EQ(tmpl->annotations->offset, 1u);
  const PartialProgram *item = tmpl->annotations->item;
  EXPECT_EQ(item->kind, PP_ASSERT);
  EXPECT_EQ(item->start->column, 8);
  // The end is one past the last character: the annotation starts at column 8 and its closing
  // slash is at column 15.
  EXPECT_EQ(item->end->column, 16);
  EXPECT_EQ(tmpl->annotations->next, nullptr);
}

TEST(AsmTemplate, MacroLiteralGetsAFallbackPosition) {
  Recorder rec;
  ParseOk("#define T \"nop\"\nvoid f() {\nasm(T : : : );\n}", &rec);
  // The asm statement is the middle one of the three items; the size is asserted first because
  // At(1) relies on it.
  ASSERT_EQ(rec.items.size(), 3u);
  const ParsedAsmTemplate *tmpl = rec.At(1)->asm_stmt->template_;
  EXPECT_STREQ(tmpl->text, "nop");
  ASSERT_NE(tmpl->positions, nullptr);
  EXPECT_EQ(tmpl->positions->exact, 0);
  EXPECT_EQ(tmpl->positions->loc->line, 3);
  EXPECT_EQ(tmpl->positions->loc->column, 4);
  EXPECT_EQ(tmpl->positions->next, nullptr);
}

TEST(AsmStatement, OperandAndClobberPositions) {
  Recorder rec;
  const ParsedAsmStmt *stmt =
      ParseAsm("asm(\"x\" : [o] \"=r\"(a), \"=m\"(b) : \"r\"(c) : \"cc\");", &rec);
  ASSERT_NE(stmt, nullptr);
  EXPECT_EQ(stmt->qualifiers, 0);
  EXPECT_EQ(stmt->loc->line, 2);
  EXPECT_EQ(stmt->loc->column, 0);
  const ParsedAsmOperand *out = stmt->outputs;
  ASSERT_NE(out, nullptr);
  EXPECT_STREQ(out->name, "o");
  EXPECT_STREQ(out->constraint, "=r");
  EXPECT_EQ(out->loc->column, 10);  // the '['
  ASSERT_NE(out->next, nullptr);
  EXPECT_EQ(out->next->name, nullptr);
  // A string token is located where the scanner finishes it, at its closing quote.
  EXPECT_EQ(out->next->loc->column, 26);
  ASSERT_NE(stmt->inputs, nullptr);
  EXPECT_STREQ(stmt->inputs->expr->var.name, "c");
  ASSERT_NE(stmt->clobbers, nullptr);
  EXPECT_STREQ(stmt->clobbers->text, "cc");
  // As with the constraint above, this is the closing quote: the string opens at column 42.
  // Template literals differ, being located at their opening quote.
  EXPECT_EQ(stmt->clobbers->loc->column, 45);
}

TEST(AsmStatement, OperandsAnnotation) {
  Recorder rec;
  const ParsedAsmStmt *stmt = ParseAsm(
      "/*@ Operands op%0 : register<int>(x, \"w\") y : memory<int *>(p, \"rw\") */\n"
      "asm volatile(\"mov %1, %0\" : \"=r\"(x) : \"m\"(*p));",
      &rec);
  ASSERT_NE(stmt, nullptr);
  ASSERT_NE(stmt->operands_annotation, nullptr);
  const ParsedAsmOperandsEntry *e = stmt->operands_annotation->entries;
  ASSERT_NE(e, nullptr);
  EXPECT_STREQ(e->name, "op%0");
  EXPECT_EQ(e->kind, ASM_REG);
  EXPECT_STREQ(e->direction, "w");
  EXPECT_EQ(e->expr->kind, PE_VAR);
  EXPECT_EQ(e->loc->line, 2);
  // Column 13 is where the entry's name `op%0` begins, after the comment opener and the word
  // Operands.
  EXPECT_EQ(e->loc->column, 13);
  ASSERT_NE(e->next, nullptr);
  EXPECT_STREQ(e->next->name, "y");
  EXPECT_EQ(e->next->kind, ASM_MEM);
  EXPECT_EQ(e->next->type->declarator->kind, PD_POINTER);
  EXPECT_EQ(e->next->next, nullptr);

  ParsedAsmStmt *copy = ParsedAsmStmtCopy(stmt);
  ASSERT_NE(copy->operands_annotation, nullptr);
  EXPECT_STREQ(copy->operands_annotation->entries->next->direction, "rw");
  // Compares the two pointers, not the characters: the copy must hold its own duplicate of the
  // name.
  EXPECT_NE(copy->operands_annotation->entries->name, e->name);
  ParsedAsmStmtFree(copy);
}

TEST(AsmStatement, EmptyOperandsAnnotation) {
  Recorder rec;
  const ParsedAsmStmt *stmt = ParseAsm("/*@ Operands */ asm(\"nop\" : );", &rec);
  ASSERT_NE(stmt, nullptr);
  ASSERT_NE(stmt->operands_annotation, nullptr);
  // An annotation without entries is kept as an object with an empty list. That sets it apart from
  // a statement with no annotation, and its header is still printed.
  EXPECT_EQ(stmt->operands_annotation->entries, nullptr);
  EXPECT_EQ(Printed(stmt), "/*@ Operands\n*/\n__asm__(\"nop\" :  :  : );\n");
}

// The grammar gives Branch clear no selector suffix inside a template, but
// an item that has selectors still loses them in the copy.
TEST(AsmCopy, AnnotationItemsLoseTheirSelectors) {
  // Each append adds at the end and the inner call runs first, so the list reads "c d". The
  // strings are duplicated because the item frees them with itself.
  PartialProgram *clear = PartialProgramBranchClear(
      StringListAppend(strdup("d"), StringListAppend(strdup("c"), StringListNew())));
  // The selectors are set by hand, since parsing would not produce them on this kind of item.
  clear->spec_selectors = StringListAppend(strdup("s"), StringListNew());
  clear->branch_selectors = StringListAppend(strdup("e"), StringListNew());
  PartialProgramSetRange(clear, 1, 2, 3, 4);
  PartialProgram *copy = AsmAnnotationItemCopy(clear);
  EXPECT_EQ(copy->kind, PP_BRANCH_CLEAR);
  EXPECT_EQ(Names(copy->names), "c d");
  EXPECT_EQ(copy->spec_selectors, nullptr);
  EXPECT_EQ(copy->branch_selectors, nullptr);
  EXPECT_EQ(copy->start->line, 1);
  EXPECT_EQ(copy->end->column, 4);
  // Copy and original are freed separately, so they must not share the names or the two positions.
  PartialProgramFree(copy);
  PartialProgramFree(clear);

  Recorder rec;
  const ParsedAsmStmt *stmt = ParseAsm("asm(\"a\" /*@ P $ (s) g @mark m */ : );", &rec);
  ASSERT_NE(stmt, nullptr);
  const PartialProgram *assert_item = stmt->template_->annotations->item;
  EXPECT_EQ(Names(assert_item->assert_stmt.items->spec_selectors), "s");
  // For an assertion only the selectors on its inner items, here `(s)`, are dropped. The branch
  // selector g and the mark m survive, unlike the branch selectors of the clear item above.
  PartialProgram *assert_copy = AsmAnnotationItemCopy(assert_item);
  EXPECT_EQ(assert_copy->assert_stmt.items->spec_selectors, nullptr);
  EXPECT_EQ(S_Name(assert_copy->assert_stmt.items->assertion), "P");
  EXPECT_EQ(Names(assert_copy->assert_stmt.branch_selectors), "g");
  EXPECT_STREQ(assert_copy->assert_stmt.mark, "m");
  PartialProgramFree(assert_copy);
}

// Copying null gives null and the free functions accept it, so callers can pass on optional parts
// unchecked. Clearing with no pieces recorded is allowed as well.
TEST(AsmCopy, NullsAreFine) {
  EXPECT_EQ(ParsedAsmStmtCopy(nullptr), nullptr);
  ParsedAsmStmtFree(nullptr);
  ParsedAsmOperandListFree(nullptr);
  ParsedAsmClobberListFree(nullptr);
  ParsedAsmOperandsEntryListFree(nullptr);
  ParsedAsmOperandsFree(nullptr);
  ParsedAsmTemplateFree(nullptr);
  AsmStringPiecesClear();
}

TEST(AsmPieces, UnclaimedPiecesAreReleasedByClear) {
  AsmStringBegin("u.c", 1, 0);
  AsmStringMarkBoundary(2, "u.c", 1, 5);
  AsmStringFinish("abcd", 1, 0);
  // This piece is begun and never finished, so the clear has to release a half-recorded piece as
  // well as the finished one.
  AsmStringBegin("u.c", 2, 0);
  AsmStringPiecesClear();
  SetCurrentFileName("u.c");
  // Text and position equal those of the finished piece, so a piece that outlived the clear would
  // be claimed here and make the position exact.
  ParsedAsmTemplate *tmpl = ParsedAsmTemplateNew(strdup("abcd"), 1, 0);
  EXPECT_EQ(tmpl->positions->exact, 0);
  ParsedAsmTemplateFree(tmpl);
}

TEST(AsmPieces, TemplateClaimsTheMatchingPiece) {
  SetCurrentFileName("u.c");
  AsmStringBegin("u.c", 1, 0);
  AsmStringFinish("ab", 1, 0);
  AsmStringBegin("u.c", 3, 2);
  // The boundary is an offset inside this piece, between c and d, and has its own source position.
  AsmStringMarkBoundary(1, "u.c", 3, 7);
  AsmStringFinish("cd", 3, 2);
  ParsedAsmTemplate *tmpl = ParsedAsmTemplateNew(strdup("ab"), 1, 0);
  ParsedAsmTemplate *second = ParsedAsmTemplateNew(strdup("cd"), 3, 2);
  // The second template is merged into the first, so only the result is freed below. Its offsets
  // move up by the two bytes of "ab": the start of "cd" goes from 0 to 2 and its boundary from 1
  // to 3.
  tmpl = ParsedAsmTemplateConcat(tmpl, second);
  EXPECT_STREQ(tmpl->text, "abcd");
  const ParsedAsmTextPos *p = tmpl->positions;
  EXPECT_EQ(p->offset, 0u);
  EXPECT_EQ(p->exact, 1);
  ASSERT_NE(p->next, nullptr);
  EXPECT_EQ(p->next->offset, 2u);
  EXPECT_EQ(p->next->loc->line, 3);
  ASSERT_NE(p->next->next, nullptr);
  EXPECT_EQ(p->next->next->offset, 3u);
  EXPECT_EQ(p->next->next->loc->column, 7);
  ParsedAsmTemplateFree(tmpl);
  AsmStringPiecesClear();
}

struct AsmErrorCase {
  const char *name;
  const char *stmt;
  const char *message;
};

// Names the case in test output instead of dumping its bytes.
void PrintTo(const AsmErrorCase &c, std::ostream *os) { *os << c.name; }

// The reported position is not that of the offending text. A misplaced annotation is reported at
// the closing parenthesis that follows it, column 26 or 27, and a bad kind or direction at the
// name of its entry, column 13. Of the directions, "wr" is refused although "rw" is accepted, so
// the order of the letters counts.
const AsmErrorCase kAsmErrorCases[] = {
    {"AnnotatedConstraint", "asm(\"x\" : \"=r\" /*@ P */ (x));",
     "Asm annotations are only allowed in the instruction template in t.c:2:26"},
    {"AnnotatedClobber", "asm(\"x\" : : : \"cc\" /*@ P */);",
     "Asm annotations are only allowed in the instruction template in t.c:2:27"},
    {"UnknownOperandKind", "/*@ Operands x : reg<int>(x, \"r\") */ asm(\"x\" : );",
     "Unknown asm operand kind `reg' in t.c:2:13"},
    {"ReversedDirection", "/*@ Operands x : register<int>(x, \"wr\") */ asm(\"x\" : );",
     "Asm operand direction must be r, w or rw in t.c:2:13"},
    {"EmptyDirection", "/*@ Operands x : memory<int>(x, \"\") */ asm(\"x\" : );",
     "Asm operand direction must be r, w or rw in t.c:2:13"},
};

class AsmErrorDeathTest : public testing::TestWithParam<AsmErrorCase> {};

TEST_P(AsmErrorDeathTest, Message) {
  const AsmErrorCase &c = GetParam();
  // The statement runs in a child process that must exit with code 1. The anchors make the pattern
  // cover all of its error output, so an extra line before or after the message fails the case.
  EXPECT_EXIT(
      {
        Recorder rec;
        Parse(std::string("void f() {\n") + c.stmt + "\n}", &rec);
      },
      testing::ExitedWithCode(1),
      "^" + Literal(std::string("fatal error: ") + c.message + "\n") + "$");
}

INSTANTIATE_TEST_SUITE_P(Table, AsmErrorDeathTest, testing::ValuesIn(kAsmErrorCases),
                         [](const testing::TestParamInfo<AsmErrorCase> &info) {
                           // The name becomes part of the test's name, so rows need distinct names
                           // made of letters, digits or underscores.
                           return std::string(info.param.name);
                         });

// Two separate guards are checked: one when an annotation is added to a template, one when an item
// is copied. PlainOutput is set inside the statements, so it changes in the child process only.
TEST(AsmDeathTest, OtherItemKindsAreRefused) {
  EXPECT_EXIT(
      {
        PlainOutput = 1;
        ParsedAsmTemplate *tmpl = ParsedAsmTemplateNew(strdup(""), 1, 0);
        ParsedAsmTemplateAddAnnotation(tmpl, PartialProgramEmpty());
      },
      testing::ExitedWithCode(1), "Expected an assertion, invariant or case transition in asm");
  EXPECT_EXIT(
      {
        PlainOutput = 1;
        PartialProgram *item = PartialProgramFillInv();
        AsmAnnotationItemCopy(item);
      },
      testing::ExitedWithCode(1), "This annotation is not supported inside an asm template");
}

}  // namespace
