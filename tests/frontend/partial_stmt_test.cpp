// Statement pieces: text of every kind, release of every kind (LSan watches),
// lists, locations and the invariant-case selection.
#include "frontend/partial_stmt.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <set>
#include <string>

#include "SymExec/Trans/Cexpr.h"
#include "common/diag.h"
#include "assertions/state_list.h"
#include "common/list.h"
#include "frontend/inline_asm.h"
#include "frontend/parse_print.h"
#include "semantics/nimbratype.h"
#include "semantics/which_implies.h"
#include "tests/common/printed.h"
#include "tests/frontend/parser_support.h"
#include "tests/frontend/tree_builders.h"

namespace {

using tree_builders::Int;
using tree_builders::Names;
using tree_builders::S;

// Expression and assertion variables are separate tree types, hence two helpers. Each call makes a
// new node that the receiving piece will free, so a result must not be passed to two owners.
ParsedExpr *V(const char *name) { return ParsedExprVar(S(name)); }
ParsedAssertion *AV(const char *name) { return ParsedAssertionVar(S(name)); }
// Prints as "x == 1" for the name x and the value 1, the form that the invariant and branch cases
// below expect.
ParsedAssertion *AEq(const char *name, uint64_t value) {
  return ParsedAssertionBinary(PBO_EQ, AV(name), ParsedAssertionIntLiteral(value));
}

// The renderer returns a heap string that the caller must free. Copying it into a std::string
// first lets expectations compare text without handling ownership, and a null statement may be
// passed too.
std::string Text(const PartialStmt *stmt) {
  char *text = PartialStmtToString(stmt);
  std::string s = text;
  free(text);
  return s;
}

// `int` with the given declarator.
PartialDecl *IntDecl(ParsedDeclarator *declarator, ParsedInitializer *init = nullptr) {
  return PartialDeclNewInit(ParsedTypeSpecBasic(PBT_INT), declarator, init);
}

// `for (i = 0; i < n; i++)` as its pieces.
PartialStmt *ForLoop() {
  // Appending to a null list creates the list and returns it, so no separate PartialStmtListNew is
  // needed.
  PartialStmtList *init =
      PartialStmtListAppend(PartialStmtExpr(ParsedCommandAssign(PAO_ASSIGN, V("i"), Int(0))),
                            nullptr);
  // The first argument selects the operator: as the text tables show, 0 is ++x, 1 is x++, 2 is --x
  // and 3 is x--.
  PartialStmt *step = PartialStmtExpr(ParsedCommandIncDec(1, V("i")));
  // The condition and the step are not fields of the loop itself but sit in a piece of their own,
  // which the loop owns. That is why the loop's text contains a nested "(ps type 13)".
  return PartialStmtFor(init,
                        PartialStmtForCondStep(ParsedExprBinary(PBO_LT, V("i"), V("n")), step));
}

// The asm statement of a parsed body, taken out of its item.
PartialStmt *ParsedAsm(const char *stmt) {
  // The recorder frees all its items when it goes out of scope, including on the early return
  // below. The statement is wrapped in a function body because the parser accepts it only as part
  // of a whole source text, and ParseOk aborts if that text is refused.
  parser_test::Recorder rec;
  parser_test::ParseOk(std::string("void f() {\n") + stmt + "\n}", &rec);
  for (const parser_test::Received &r : rec.items) {
    if (r.item->kind != PP_ASM) continue;
    ParsedAsmStmt *asm_stmt = r.item->asm_stmt;
    // Ownership moves to the new piece. If the slot kept its pointer, the recorder's destructor
    // would free the statement that is about to be returned.
    r.item->asm_stmt = nullptr;
    return PartialStmtAsm(asm_stmt);
  }
  // Reached when the body held no asm item; the text test then stops at its null check instead of
  // printing a missing piece.
  return nullptr;
}

// Pieces are built on demand, which matters for the asm row: its builder runs the whole parser and
// should not do so during static initialization.
struct TextCase {
  const char *name;
  std::function<PartialStmt *()> build;
  const char *want;  // with PrintIndentLevel 2
};

// The number in "(ps type N)" is the kind code, so renumbering the kinds changes these texts. One
// space follows the colon and then comes the indentation, which makes three spaces at level 2.
// Loops differ: their text starts on a new line and prints the inner pieces with prefixes of their
// own.
const TextCase kTextCases[] = {
    {"Assignment", [] { return PartialStmtExpr(ParsedCommandAssign(PAO_ADD, V("x"), Int(1))); },
     "(ps type 0):   x += 1;\n"},
    {"PostfixIncrement", [] { return PartialStmtExpr(ParsedCommandIncDec(1, V("x"))); },
     "(ps type 0):   x++;\n"},
    {"PrefixDecrement", [] { return PartialStmtExpr(ParsedCommandIncDec(2, V("x"))); },
     "(ps type 0):   --x;\n"},
    {"ExpressionCommand",
     [] { return PartialStmtExpr(ParsedCommandFromExpr(ParsedExprCall(V("g"), nullptr, nullptr))); },
     "(ps type 0):   (g());\n"},
    {"NoCommand", [] { return PartialStmtExpr(nullptr); }, "(ps type 0):   ;\n"},
    {"Break", [] { return PartialStmtBreak(); }, "(ps type 1):   break;\n"},
    {"Goto", [] { return PartialStmtGoto(S("out")); }, "(ps type 2):   goto out;\n"},
    {"Label", [] { return PartialStmtLabel(S("out")); }, "(ps type 3):   out:\n"},
    {"Continue", [] { return PartialStmtContinue(); }, "(ps type 4):   continue;\n"},
    {"ReturnNothing", [] { return PartialStmtReturn(nullptr, nullptr); },
     "(ps type 5):   return;\n"},
    {"ReturnWithByNames", [] { return PartialStmtReturn(V("x"), Names({"s1", "s2"})); },
     "(ps type 5):   return x /*@ by s1 s2 */;\n"},
    {"ReturnEmptyByList", [] { return PartialStmtReturn(Int(0), Names({})); },
     "(ps type 5):   return 0;\n"},
    {"While", [] { return PartialStmtWhile(ParsedExprBinary(PBO_LT, V("x"), Int(10))); },
     "(ps type 6):   while ((x < 10))\n"},
    {"If", [] { return PartialStmtIf(V("c")); }, "(ps type 7):   if (c)\n"},
    {"Else", [] { return PartialStmtElse(0); }, "(ps type 8):   else\n"},
    {"VirtualElse", [] { return PartialStmtElse(1); }, "(ps type 8):   else\n"},
    {"BlockBegin", [] { return PartialStmtBlockBegin(); }, "(ps type 9):   {\n"},
    {"BlockEnd", [] { return PartialStmtBlockEnd(); }, "(ps type 10):   }\n"},
    {"Do", [] { return PartialStmtDo(); }, "(ps type 11):   do\n"},
    {"ForWithItsPieces", ForLoop,
     "(ps type 12): \nfor (\n(ps type 0):   i = 0;\n"
     "(ps type 13):   (i < n); (ps type 0):   i++;\n\n)\n"},
    {"ForWithoutInitOrStep",
     [] { return PartialStmtFor(nullptr, PartialStmtForCondStep(Int(1), nullptr)); },
     "(ps type 12): \nfor (\n(ps type 13):   1; PartialStmt: NULL\n\n)\n"},
    {"Switch", [] { return PartialStmtSwitch(V("k")); }, "(ps type 14):   switch (k)\n"},
    {"Case", [] { return PartialStmtCase(Int(3)); }, "(ps type 15):   case 3:\n"},
    {"Default", [] { return PartialStmtDefault(); }, "(ps type 16):   default:\n"},
    {"InvWithoutItems", [] { return PartialStmtInv(nullptr, nullptr); },
     "(ps type 17):   /*@ Inv NULL*/\n"},
    {"InvWithCasesAndTransitions",
     [] {
       // The tail is built first because each item receives its successor. The third argument
       // decides the wording: 0 prints "Assert x == 2", while the 1 given to the first item prints
       // a bare "x == 1".
       ParsedAssertItem *second =
           ParsedAssertItemNew(Names({"b"}), AEq("x", 2), 0, Names({"s"}), nullptr);
       ParsedAssertItem *first = ParsedAssertItemNew(Names({"a"}), AEq("x", 1), 1, nullptr, second);
       ParsedCaseTransition *t = ParsedCaseTransitionNew(Names({"a", "b"}), S("c"), nullptr);
       return PartialStmtInv(first, t);
     },
     "(ps type 17):   /*@ Inv a: x == 1; b: Assert x == 2 by s; with a b ==> c*/\n"},
    {"AssertMarked",
     [] {
       // An item without case names prints no "name:" part, so the text goes straight to P. The
       // mark is printed after the items.
       return PartialStmtAssert(ParsedAssertItemNew(nullptr, AV("P"), 1, nullptr, nullptr), nullptr,
                                S("m1"));
     },
     "(ps type 18):   /*@ P; @mark m1*/\n"},
    {"WhichImplies",
     [] {
       // The argument order differs from PartialProgramWhichImplies: both assertions come first
       // here, then both by-lists. The text shows the selectors before the step after the dollar
       // sign, while the last list, "after", does not appear in it.
       return PartialStmtWhichImplies(AV("P"), AV("Q"), Names({"l1"}), Names({"l2"}),
                                      Names({"b1", "b2"}), Names({"after"}));
     },
     "(ps type 19):   /*@ P by l1\n      which implies Q by l2 $ b1 b2 */\n"},
    {"DoStrategy", [] { return PartialStmtDoStrategy(S("simp"), Names({"b"})); },
     "(ps type 20):   /*@ do simp $ b */\n"},
    {"DoStrategyWithoutSelectors", [] { return PartialStmtDoStrategy(S("simp"), nullptr); },
     "(ps type 20):   /*@ do simp */\n"},
    {"Given",
     [] {
       // Only the entry with a source prints "from", giving "x" and then "y from z". The selector
       // b is stored but is not part of the text.
       return PartialStmtGiven(ParsedGivenNew(S("x"), nullptr, ParsedGivenNew(S("y"), S("z"), nullptr)),
                               Names({"b"}));
     },
     "(ps type 21):   //@ Given x y from z\n"},
    {"Empty", [] { return PartialStmtEmpty(); }, "(ps type 22):   ;\n"},
    {"BranchName",
     [] {
       // A case without an assertion prints its names and a semicolon, with no colon, as in "q
       // r;".
       return PartialStmtBranchName(ParsedBranchCaseNew(
           Names({"p"}), AEq("x", 0), ParsedBranchCaseNew(Names({"q", "r"}), nullptr, nullptr)));
     },
     "(ps type 23):   /*@ Branch name\n      p : x == 0;\n      q r; */\n"},
    {"BranchClear", [] { return PartialStmtBranchClear(Names({"p", "q"})); },
     "(ps type 24):   /*@ Branch clear p q */\n"},
    {"BranchJoinWithAssert",
     [] {
       // With flag 0 the assertion is introduced by "Assert" and may carry by-names. The plain row
       // after it passes 1 and no target, so both "Assert" and "into" disappear.
       return PartialStmtBranchJoin(Names({"p", "q"}), S("t"), AV("P"), 0, Names({"s"}));
     },
     "(ps type 25):   /*@ Branch join p q into t\n      with Assert P by s */\n"},
    {"BranchJoinPlain", [] { return PartialStmtBranchJoin(Names({"p"}), nullptr, AV("P"), 1, nullptr); },
     "(ps type 25):   /*@ Branch join p\n      with P */\n"},
    {"Destruct",
     [] {
       return PartialStmtDestruct(Names({"d"}),
                                  ParsedBranchCaseNew(Names({"p"}), AEq("y", 1), nullptr));
     },
     "(ps type 26):   /*@ Destruct $ d with\n      p : y == 1; */\n"},
    {"CaseTransition",
     [] { return PartialStmtCaseTransition(ParsedCaseTransitionNew(Names({"a"}), S("b"), nullptr)); },
     "(ps type 27):   /*@ a ==> b */\n"},
    {"LocalDeclarations",
     [] {
       // The initializer 1 is held by the declaration but left out of the text, which reads "int
       // a;". Indentation applies to the first declaration only; the second starts at the left
       // margin, with its pointer declarator in parentheses.
       PartialDeclList *decls = PartialDeclListCons(
           IntDecl(ParsedDeclaratorIdent(S("a")), ParsedInitializerExpr(Int(1))),
           PartialDeclListCons(IntDecl(ParsedDeclaratorPointer(ParsedDeclaratorIdent(S("p")))),
                               nullptr));
       return PartialStmtLocalDecl(decls);
     },
     "(ps type 28):   int a;\nint (*p);\n"},
    {"Typedef",
     [] {
       return PartialStmtTypedef(PartialDeclListCons(
           PartialDeclNew(ParsedTypeSpecStruct(S("S")), ParsedDeclaratorIdent(S("T"))), nullptr));
     },
     "(ps type 29):   typedef struct S T;\n"},
    {"PrintBreakpoint", [] { return PartialStmtPrintBreakpoint(); },
     "(ps type 30):   print breakpoint command.\n"},
    {"StringInit",
     [] { return PartialStmtStringInit(S("s"), ParsedExprStringLiteral(S("abcd"))); },
     "(ps type 31):   s = \"abcd\" (string init);\n"},
    {"AsmWithoutIndentation", [] { return ParsedAsm("asm volatile(\"nop\" : : : \"memory\");"); },
     "(ps type 32): __asm__ volatile(\"nop\" :  :  : \"memory\");\n"},
    {"ModuloSpelledAsInStrings",
     [] { return PartialStmtIf(ParsedExprBinary(PBO_MOD, V("a"), V("b"))); },
     "(ps type 7):   if ((a %% b))\n"},
};

// The indentation level is a global that the printers read. Resetting it to 0 afterwards keeps
// these tests from shifting the text expected by others in the same process.
class PartialStmtTextTest : public testing::Test {
 protected:
  void SetUp() override { PrintIndentLevel = 2; }
  void TearDown() override { PrintIndentLevel = 0; }
};

TEST_F(PartialStmtTextTest, EveryKind) {
  for (const TextCase &c : kTextCases) {
    SCOPED_TRACE(c.name);
    PartialStmt *stmt = c.build();
    // Guards mainly the asm row, whose helper returns null when no asm item was found. A null
    // piece prints a text of its own, so without this check the failure would appear only as a
    // confusing mismatch.
    ASSERT_NE(stmt, nullptr);
    EXPECT_EQ(Text(stmt), c.want);
    // The stream forms write the same text.
    EXPECT_EQ(PrintedText([&](FILE *out) { PartialStmtPrint(out, stmt); }), c.want);
    PartialStmtFree(stmt);
  }
}

TEST_F(PartialStmtTextTest, NullAndUnknownKinds) {
  EXPECT_EQ(Text(nullptr), "PartialStmt: NULL\n");
  PartialStmt *stmt = PartialStmtEmpty();
  // Any code beyond the last kind would do. The printer reports an unknown kind and carries on,
  // whereas PartialStmtIsBranchAnnotation ends the process for one. An empty piece is relabelled
  // because it has no payload that the free could miss.
  stmt->kind = 40;
  EXPECT_EQ(Text(stmt), "(ps type 40): PS_unknown(40)\n");
  PartialStmtFree(stmt);  // an unknown kind owns nothing of its own
}

TEST_F(PartialStmtTextTest, IndentationFollowsTheLevel) {
  PartialStmt *stmt = PartialStmtWhile(ParsedExprBinary(PBO_LT, V("x"), Int(10)));
  // The same piece is printed at two levels, so the level must be read when printing and not
  // stored at construction. Level 5 gives six spaces after the colon, one of which belongs to the
  // prefix.
  PrintIndentLevel = 0;
  EXPECT_EQ(Text(stmt), "(ps type 6): while ((x < 10))\n");
  PrintIndentLevel = 5;
  EXPECT_EQ(Text(stmt), "(ps type 6):      while ((x < 10))\n");
  PartialStmtFree(stmt);
}

TEST_F(PartialStmtTextTest, Lists) {
  // Only the first append needs its result, since it creates the list; the later ones change that
  // list in place.
  PartialStmtList *list = PartialStmtListAppend(PartialStmtBlockBegin(), nullptr);
  PartialStmtListAppend(PartialStmtBreak(), list);
  PartialStmtListAppend(PartialStmtBlockEnd(), list);
  const char *want = "(ps type 9):   {\n(ps type 1):   break;\n(ps type 10):   }\n";
  char *text = PartialStmtListToString(list);
  EXPECT_STREQ(text, want);
  free(text);
  EXPECT_EQ(PrintedText([&](FILE *out) { PartialStmtListPrint(out, list); }), want);
  // An empty text is still a heap string that has to be freed. A null list prints nothing, unlike
  // a null piece, which prints "PartialStmt: NULL".
  text = PartialStmtListToString(nullptr);
  EXPECT_STREQ(text, "");
  free(text);
  PartialStmtListFree(list);
}

TEST(ParsedCommandTextTest, Commands) {
  // The commands are built while the array is initialized, so the loop must free each one exactly
  // once. They print without a semicolon, which the enclosing statement piece adds.
  struct Case {
    const char *name;
    ParsedCommand *command;
    const char *want;
  };
  // Codes 0 and 3 complete the increment forms, the other two being covered by the statement
  // table. The last row checks that printing a null command gives an empty string and that freeing
  // one is accepted.
  Case cases[] = {
      {"Assign", ParsedCommandAssign(PAO_SHL, V("x"), V("n")), "x <<= n"},
      {"PrefixIncrement", ParsedCommandIncDec(0, V("x")), "++x"},
      {"PostfixDecrement", ParsedCommandIncDec(3, V("x")), "x--"},
      {"Expression", ParsedCommandFromExpr(ParsedExprBinary(PBO_ADD, V("a"), V("b"))), "(a + b)"},
      {"Null", nullptr, ""},
  };
  for (Case &c : cases) {
    SCOPED_TRACE(c.name);
    char *text = ParsedCommandToString(c.command);
    EXPECT_STREQ(text, c.want);
    free(text);
    ParsedCommandFree(c.command);
  }
}

Nimbratype *IntType() { return NimbratypeInt(0); }

// Every slot that later stages fill is released with the piece.
TEST(PartialStmtReleaseTest, FilledSlotsAndCopies) {
  PartialStmt *expr = PartialStmtExpr(ParsedCommandIncDec(1, V("i")));
  // The parsed command and its lowered form live side by side in the piece. The exec slot is
  // filled by hand here, and freeing the piece must release both.
  expr->expr.exec = CSimpleCommandNewIncDec(1, CexprNewVar(1, IntType()), IntType(), IntType(),
                                            IntType());
  PartialStmtFree(expr);

  PartialStmt *ret = PartialStmtReturn(V("x"), Names({"s"}));
  ret->ret.exec = CexprNewVar(2, IntType());
  PartialStmtFree(ret);

  PartialStmt *loop = ForLoop();
  // This slot belongs to the nested condition piece, so the release of the loop has to descend
  // into it to reach the expression.
  loop->for_stmt.cond_step->cond_step.exec = CexprNewConst(1, IntType());
  PartialStmtFree(loop);

  // These four kinds share the cond payload, so one loop can fill the same slot in each. All four
  // pieces exist before the first pass, and each is freed in its own pass.
  for (PartialStmt *cond : {PartialStmtWhile(V("c")), PartialStmtIf(V("c")),
                            PartialStmtSwitch(V("c")), PartialStmtCase(Int(1))}) {
    cond->cond.exec = CexprNewVar(3, IntType());
    PartialStmtFree(cond);
  }

  PartialStmt *which = PartialStmtWhichImplies(AV("P"), AV("Q"), nullptr, nullptr, nullptr, nullptr);
  // The annotation gets assertion trees of its own and not the statement's P and Q. Both owners
  // are released below, so sharing the trees would free them twice.
  which->which_implies.annot =
      WhichImpliesAnnotNew(IdListCons(4, IdListCons(5, nullptr)), AV("P"), AV("Q"));
  // Per-specification copies hang on the statement and go with it.
  PartialStmt *copy1 = PartialStmtWhichImplies(AV("P"), AV("Q"), nullptr, nullptr, nullptr, nullptr);
  PartialStmt *copy2 = PartialStmtWhichImplies(AV("P"), AV("Q"), nullptr, nullptr, nullptr, nullptr);
  copy1->spec_name = S("s1");
  copy2->spec_name = S("s2");
  // The copies form a chain through next, and only its first cell hangs on the statement. One free
  // of the statement must therefore walk the chain and release each copy's spec_name.
  copy1->next = copy2;
  which->spec_copies = copy1;
  which->spec_selectors = Names({"s1", "s2"});
  which->branch_selectors = Names({"b"});
  PartialStmtFree(which);

  PartialStmt *given = PartialStmtGiven(ParsedGivenNew(S("x"), nullptr, nullptr), nullptr);
  // The list of ids is owned by the piece even though no constructor argument supplies it.
  given->given.declared = IdListCons(6, nullptr);
  PartialStmtFree(given);

  // A PS_ASM_CALL leaves the executor's unit alone (ASan would catch a free
  // of this stack object).
  int unit = 7;
  PartialStmt *call = PartialStmtEmpty();
  call->kind = PS_ASM_CALL;
  call->asm_call.unit = &unit;
  PartialStmtFree(call);
  EXPECT_EQ(unit, 7);

  // The executor's record is not the piece's.
  int record = 8;
  PartialStmt *inv = PartialStmtInv(nullptr, nullptr);
  inv->exec_record = &record;
  PartialStmtFree(inv);
  PartialStmtFree(nullptr);
}

TEST(PartialStmtConstructTest, FreshPieces) {
  PartialStmt *stmt = PartialStmtBreak();
  EXPECT_EQ(stmt->checked, 0);
  EXPECT_EQ(stmt->start_loc, nullptr);
  EXPECT_EQ(stmt->end_loc, nullptr);
  // Ordinary pieces start with an empty list and not with null, so a reader can use it without a
  // null check. Asm pieces are the exception tested below.
  ASSERT_NE(stmt->matched_names, nullptr);
  EXPECT_TRUE(StringListIsEmpty(stmt->matched_names));
  EXPECT_EQ(stmt->exec_record, nullptr);
  EXPECT_EQ(stmt->extra, 0u);
  PartialStmtSetExtra(stmt, 99);
  EXPECT_EQ(stmt->extra, 99u);
  PartialStmtFree(stmt);

  // An asm piece can be built without a statement, and its matched_names stays null. Code that
  // handles any kind of piece must therefore expect both forms.
  PartialStmt *asm_stmt = PartialStmtAsm(nullptr);
  EXPECT_EQ(asm_stmt->kind, PS_ASM);
  EXPECT_EQ(asm_stmt->matched_names, nullptr);
  PartialStmtFree(asm_stmt);

  // Paired with heads by index, and the loop bound 5 must match both arrays. The condition piece
  // counts as no loop head although it belongs to a for loop; only while, do and for do.
  PartialStmt *loops[] = {PartialStmtWhile(V("c")), PartialStmtDo(), ForLoop(),
                          PartialStmtIf(V("c")), PartialStmtForCondStep(nullptr, nullptr)};
  const bool heads[] = {true, true, true, false, false};
  for (int i = 0; i < 5; i++) {
    EXPECT_EQ(PartialStmtIsLoopHead(loops[i]), heads[i]) << i;
    PartialStmtFree(loops[i]);
  }
  EXPECT_FALSE(PartialStmtIsLoopHead(nullptr));
}

// The seven branch annotations, and no other kind: the per-specification
// copy, its check and the branch annotation executor all rely on this set.
TEST(PartialStmtConstructTest, BranchAnnotationKinds) {
  const std::set<int32_t> annotations = {PS_WHICH_IMPLIES, PS_DO_STRATEGY, PS_GIVEN,
                                         PS_BRANCH_NAME,   PS_BRANCH_CLEAR, PS_BRANCH_JOIN,
                                         PS_DESTRUCT};
  // Walks the whole range of kinds, so a new kind that the function wrongly accepts or rejects is
  // noticed. The range stops at PS_ASM_CALL because the function exits the process for a larger
  // code.
  for (int32_t kind = PS_EXPR; kind <= PS_ASM_CALL; kind++) {
    EXPECT_EQ(PartialStmtIsBranchAnnotation(kind), annotations.count(kind) == 1) << kind;
  }
}

TEST(PartialStmtConstructTest, Locations) {
  PartialStmt *stmt = PartialStmtEmpty();
  // The file member is a non-const pointer, hence the cast; the string literal is only read here.
  SourceLocation start{const_cast<char *>("a.c"), 3, 4};
  SourceLocation end{const_cast<char *>("a.c"), 3, 9};
  PartialStmtSetLocations(stmt, &start, &end);
  ASSERT_NE(stmt->start_loc, nullptr);
  EXPECT_STREQ(stmt->start_loc->file, "a.c");
  // Comparing pointers and not text shows that the name was copied, so the piece does not depend
  // on the caller's string staying alive.
  EXPECT_NE(stmt->start_loc->file, start.file);
  EXPECT_EQ(stmt->end_loc->column, 9);
  // A second call replaces both ends: null clears the start, and the end now takes column 4 from
  // start instead of its former 9. The old copies must be released on the way.
  PartialStmtSetLocations(stmt, nullptr, &start);
  EXPECT_EQ(stmt->start_loc, nullptr);
  EXPECT_EQ(stmt->end_loc->column, 4);
  PartialStmtFree(stmt);
  // A null piece is ignored, even when both locations are given.
  PartialStmtSetLocations(nullptr, &start, &end);
}

TEST(PartialStmtListTest, Operations) {
  PartialStmtList *list = PartialStmtListNew();
  EXPECT_TRUE(PartialStmtListIsEmpty(list));
  EXPECT_TRUE(PartialStmtListIsEmpty(nullptr));
  // The contents go through a b c, then a b after the removal, a b d after joining, and d b a
  // after reversing, which is the order expected in the text.
  PartialStmtListAppend(PartialStmtGoto(S("a")), list);
  PartialStmtListAppend(PartialStmtGoto(S("b")), list);
  PartialStmtListAppend(PartialStmtGoto(S("c")), list);
  EXPECT_FALSE(PartialStmtListIsEmpty(list));
  // Removing the last cell moves the tail back.
  PartialStmtListRemove(list, list->tail);
  EXPECT_STREQ(list->tail->stmt->label.name, "b");
  PartialStmtList *other = PartialStmtListAppend(PartialStmtGoto(S("d")), nullptr);
  // The joined list takes over the cells of other, so only the result is freed at the end.
  list = PartialStmtListConcat(list, other);
  PartialStmtListReverse(list);
  // The expected text has no indentation and no fixture sets the level for this test, so it is set
  // here.
  PrintIndentLevel = 0;
  char *text = PartialStmtListToString(list);
  EXPECT_STREQ(text, "(ps type 2): goto d;\n(ps type 2): goto b;\n(ps type 2): goto a;\n");
  free(text);
  PartialStmtListFree(list);
  PartialStmtListFree(nullptr);

  // Null and empty sources both give a new empty list that the caller frees; a source with pieces
  // is refused, as the death test shows. The cast is needed because a bare nullptr would not give
  // the two elements one common type.
  for (PartialStmtList *source : {static_cast<PartialStmtList *>(nullptr), PartialStmtListNew()}) {
    PartialStmtList *copy = PartialStmtListDeepCopy(source);
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy, source);
    EXPECT_TRUE(PartialStmtListIsEmpty(copy));
    PartialStmtListFree(copy);
    PartialStmtListFree(source);
  }
}

TEST(PartialStmtDeathTest, Refusals) {
  // The block runs in a child process, so setting PlainOutput there does not affect other tests.
  // The ending "( in |\n)" accepts a message that stops at that point or goes on with " in ".
  EXPECT_EXIT(
      {
        PlainOutput = 1;
        PartialStmtListDeepCopy(PartialStmtListAppend(PartialStmtBreak(), nullptr));
      },
      testing::ExitedWithCode(1), "^fatal error: PartialStmtListNodeDeepCopy not implemented yet( in |\n)");
  // Printing this kind needs an installed hook, so the refusal appears only while none is set. The
  // test below that installs one must therefore reset it when it is done.
  EXPECT_EXIT(
      {
        PlainOutput = 1;
        int unit = 0;
        PartialStmt *call = PartialStmtEmpty();
        call->kind = PS_ASM_CALL;
        call->asm_call.unit = &unit;
        PartialStmtToString(call);
      },
      testing::ExitedWithCode(1),
      "^fatal error: PartialStmtToString: inline-assembly analyses \\(GnuAsmAnalyze\\) are not "
      "installed( in |\n)");
  // The code is one past the last kind. Since PS_ASM_CALL is 33, the message names 34, and this
  // text must change when a kind is added at the end.
  EXPECT_EXIT(
      {
        PlainOutput = 1;
        PartialStmtIsBranchAnnotation(PS_ASM_CALL + 1);
      },
      testing::ExitedWithCode(1),
      "^fatal error: PartialStmtIsBranchAnnotation: unknown statement kind 34( in |\n)");
}

// The numbers of a PS_ASM_CALL come from the hook the asm analysis installs.
TEST(PartialStmtTest, AsmCallRendersThroughTheInstalledHook) {
  // The printer passes the unit on as an opaque pointer and receives three numbers through the
  // output parameters. Only the hook knows what the pointer refers to, which lets a plain array
  // serve as the unit.
  PartialStmtSetAsmCallHook([](const void *unit, uint32_t *id, uint32_t *operands,
                               uint32_t *groups) {
    const uint32_t *numbers = static_cast<const uint32_t *>(unit);
    *id = numbers[0];
    *operands = numbers[1];
    *groups = numbers[2];
  });
  // The positions match the hook above, so 412 appears as the unit, 3 as the operands and 2 as the
  // groups.
  uint32_t numbers[3] = {412, 3, 2};
  PartialStmt *call = PartialStmtEmpty();
  call->kind = PS_ASM_CALL;
  call->asm_call.unit = numbers;
  PrintIndentLevel = 4;  // asm pieces are not indented
  char *text = PartialStmtToString(call);
  PrintIndentLevel = 0;
  EXPECT_STREQ(text, "(ps type 33): asm_call(unit=412, operands=3, groups=2, evidence=pending)\n");
  free(text);
  PartialStmtFree(call);  // leaves the unit alone
  // The hook is global, and leaving it in place would change the result for the refusal that
  // expects none.
  PartialStmtAsmCallHookReset();
}

TEST(InvCaseTest, NameMatching) {
  struct Case {
    const char *case_name;
    const char *selector;
    bool want;
  };
  // The selector "all" matches any case, with or without a name, and "unnamed" matches a case
  // whose name is null. Otherwise the texts must be equal, which is how a case actually called
  // "unnamed" matches as well. A null selector does not match the named case.
  const Case cases[] = {
      {nullptr, "unnamed", true}, {"a", "all", true},   {nullptr, "all", true},
      {"a", "a", true},           {"a", nullptr, false}, {"a", "b", false},
      {nullptr, "a", false},      {"unnamed", "unnamed", true},
  };
  for (const Case &c : cases) {
    // Constructing a std::string from a null pointer is undefined, so null names are replaced
    // before the trace text is built.
    SCOPED_TRACE(std::string(c.case_name ? c.case_name : "<null>") + " / " +
                 (c.selector ? c.selector : "<null>"));
    EXPECT_EQ(InvCaseNameMatches(c.case_name, c.selector), c.want);
  }
}

TEST(InvCaseTest, SelectorIndex) {
  // The result is the position of the first matching selector counted from 1, and 0 means no
  // match. For the case b and the selectors x, b, all, x fails and b matches at position 2, so the
  // later "all" is not considered.
  struct Case {
    const char *name;
    const char *case_name;
    std::initializer_list<const char *> selectors;
    // A braced list cannot express a null list, so this flag does. The difference matters: a null
    // list selects the case with index 1, while an empty one selects nothing and gives 0.
    bool absent;
    int32_t want;
  };
  const Case cases[] = {
      {"FirstMatchWins", "b", {"x", "b", "all"}, false, 2},
      {"AbsentListSelectsEverything", "b", {}, true, 1},
      {"NoMatch", "b", {"x"}, false, 0},
      {"EmptyListMatchesNothing", "b", {}, false, 0},
      {"AllMatchesUnnamed", nullptr, {"x", "all"}, false, 2},
      {"Unnamed", nullptr, {"unnamed"}, false, 1},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    StringList *selectors = c.absent ? nullptr : Names(c.selectors);
    EXPECT_EQ(InvCaseSelectorIndex(c.case_name, selectors), c.want);
    StringListFree(selectors);
  }
}

TEST(InvCaseTest, ConstructAndRelease) {
  EXPECT_EQ(InvCaseListEmpty(), nullptr);
  // The last case is created first, ending in the empty list, which is null, and is then handed to
  // its predecessor as the next cell.
  InvCase *second = InvCaseNew(nullptr, AV("Q"), 0, nullptr, InvCaseListEmpty());
  InvCase *first = InvCaseNew(S("a"), AV("P"), 1, Names({"s"}), second);
  EXPECT_EQ(first->next, second);
  EXPECT_EQ(first->branch_selectors, nullptr);
  EXPECT_EQ(first->spec_name, nullptr);
  EXPECT_EQ(first->states, nullptr);
  EXPECT_EQ(first->plain, 1);
  // These slots are null after construction because the constructor has no parameters for them.
  // They are filled here so that the release covers them, and one call frees both cases.
  first->branch_selectors = Names({"b"});
  first->spec_name = S("spec");
  InvCaseListFree(first);
  InvCaseListFree(nullptr);
}

TEST(InvCaseTest, ReleasesGatheredStates) {
  // Run under LeakSanitizer: the groups and their names go with the case.
  InvCase *c = InvCaseNew(S("a"), AV("P"), 1, nullptr, nullptr);
  // Append takes the group first and returns the resulting list, so the result must be stored
  // again. The first group starts from an empty list and the second extends the stored one.
  c->states = BranchGroupListAppend(BranchGroupNew("b1", nullptr), BranchGroupListEmpty());
  c->states = BranchGroupListAppend(BranchGroupNew("b2", nullptr), c->states);
  // The second case carries a group of its own, so the release has to clear the states of each
  // case in the chain and not just those of the head.
  c->next = InvCaseNew(nullptr, AV("Q"), 0, nullptr, nullptr);
  c->next->states = BranchGroupListAppend(BranchGroupNew("b3", nullptr), BranchGroupListEmpty());
  InvCaseListFree(c);
}

}  // namespace
