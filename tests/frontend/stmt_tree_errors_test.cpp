// Statement trees: every placement error with its exact message, location,
// hints and exit status, and the duplicate-label comparison in the type of
// the controlling expression.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "SymExec/Paras.h"
#include "frontend/stmt_tree.h"
#include "semantics/ctype.h"
#include "tests/frontend/stmt_tree_support.h"

namespace {

using namespace stmt_tree_test;

// A label expression placed at the given line, column 5.
std::function<ParsedExpr *()> At(std::function<ParsedExpr *()> label, int32_t line) {
  return [=] {
    ParsedExpr *e = label();
    ParsedExprSetLocation(e, "t.c", line, 5);
    return e;
  };
}

// Puts a checked type on an expression by hand, since no type check runs in these tests. The node
// is changed in place and returned, so calls can nest as in MinusOne.
ParsedExpr *Typed(ParsedExpr *e, CTypeBasicKind kind) {
  e->type = CTypeBasic(kind);
  // The expression is the one holder of its type, so the count is set to 1 here.
  e->type->references = 1;
  return e;
}

// `switch (k)` with k of the given checked type.
Make SwitchOf(CTypeBasicKind kind) {
  // The type sits on the controlling expression because it decides how labels compare: -1 and
  // 4294967295 collide when k is unsigned int, but stay apart when k is long long.
  return [=] { return PartialStmtSwitch(Typed(V("k"), kind)); };
}

// Operand and negation are both int, so the label is -1 until it is converted for the switch. On
// unsigned int it wraps to 4294967295.
ParsedExpr *MinusOne() { return Typed(ParsedExprUnary(PUO_NEG, Typed(Lit(1), CTYPE_INT)), CTYPE_INT); }
// This is 2^32 - 1, with the low 32 bits all set. Converted to int it becomes -1 and meets
// MinusOne; in a 64-bit type it stays positive and differs.
ParsedExpr *UintMax() { return Typed(ParsedExprIntLiteral(4294967295u, 0, 0, 1), CTYPE_UINT); }

// One run that must end in a fatal error. The pieces are fed in order, piece n standing at line n,
// column 0, and the last piece of a row is the one rejected. A new row must keep to this, or its
// expected line number will not match.
struct ErrorCase {
  const char *name;
  std::vector<Make> pieces;
  // The text is compared for equality, so the hint line of a duplicate label and the closing
  // newline are part of it.
  const char *want;  // standard error of the run
};

// The table is a local static, so its makers are constructed on the first call and not during
// static initialization, and the returned reference stays valid until the program ends.
const std::vector<ErrorCase> &ErrorCases() {
  // Duplicate values are printed as unsigned 64-bit numbers after conversion to the type of the
  // switch. On an unsigned int switch -1 becomes 4294967295. On an int switch 4294967295 becomes
  // -1, which prints as 18446744073709551615. Under the 32-bit setting unsigned long gives the
  // same result as unsigned int.
  static const std::vector<ErrorCase> cases = {
      // Single statements after control statements.
      {"DeclarationAfterWhile", {While("c"), Decl("v")},
       "fatal error: single variable or type definition is not allowed after control statement. "
       "in t.c:2:0\n"},
      {"TypedefAfterElse", {If("a"), X("x"), Else(), Typedef("T")},
       "fatal error: single variable or type definition is not allowed after control statement. "
       "in t.c:4:0\n"},
      {"DeclarationAfterFor", {For("c"), Decl("v")},
       "fatal error: single variable or type definition is not allowed after control statement. "
       "in t.c:2:0\n"},
      {"DeclarationAfterDo", {Do(), Decl("v")},
       "fatal error: single variable or type definition is not allowed after control statement. "
       "in t.c:2:0\n"},
      {"DeclarationAfterIf", {If("a"), Decl("v")},
       "fatal error: single variable or type definition is not allowed after control statement. "
       "in t.c:2:0\n"},
      // Switch bodies.
      {"StatementBeforeFirstCase", {Switch("k"), X("y")},
       "fatal error: Statements between 'switch' and first 'case'/'default' will be ignored. in "
       "t.c:2:0\n"},
      {"BlockBeforeFirstCase", {Switch("k"), Decl("v"), Begin()},
       "fatal error: Statements between 'switch' and first 'case'/'default' will be ignored. in "
       "t.c:3:0\n"},
      {"LoopBeforeFirstCase", {Switch("k"), While("c")},
       "fatal error: Statements between 'switch' and first 'case'/'default' will be ignored. in "
       "t.c:2:0\n"},
      {"BreakBeforeFirstCase", {Switch("k"), Break()},
       "fatal error: Statements between 'switch' and first 'case'/'default' will be ignored. in "
       "t.c:2:0\n"},
      {"DeclarationUnderCase", {Switch("k"), Case(1), Decl("v")},
       "fatal error: Variable or type definition inside switch case/default is not allowed. in "
       "t.c:3:0\n"},
      {"TypedefUnderDefault", {Switch("k"), Default(), X("x"), Typedef("T")},
       "fatal error: Variable or type definition inside switch case/default is not allowed. in "
       "t.c:4:0\n"},
      {"CaseOutsideSwitch", {Case(1)}, "fatal error: 'case' statement not within switch. in t.c:1:0\n"},
      {"CaseInBlockOfCase", {Switch("k"), Case(1), Begin(), Case(2)},
       "fatal error: 'case' statement not within switch. in t.c:4:0\n"},
      {"DefaultOutsideSwitch", {While("c"), Begin(), Default()},
       "fatal error: 'default' statement not within switch. in t.c:3:0\n"},
      // Duplicate labels, reported at the second label with the first as hint.
      {"DuplicateCaseValue",
       {Switch("k"), Case(At([] { return Lit(1); }, 2)), X("x"),
        Case(At([] { return ParsedExprBinary(PBO_SUB, Lit(2), Lit(1)); }, 4))},
       "fatal error: Duplicate case label value 1 in switch statement in t.c:4:5\n"
       "First case label with value 1 appears at line 2, column 5.\n"},
      {"DuplicateCaseAtPieceLocations", {Switch("k"), Case(3), Case(3)},
       "fatal error: Duplicate case label value 3 in switch statement in t.c:3:0\n"
       "First case label with value 3 appears at line 2, column 0.\n"},
      {"MinusOneMeetsUintMaxOnUnsignedSwitch",
       {SwitchOf(CTYPE_UINT), Case(MinusOne), X("x"), Case(UintMax)},
       "fatal error: Duplicate case label value 4294967295 in switch statement in t.c:4:0\n"
       "First case label with value 4294967295 appears at line 2, column 0.\n"},
      {"UintMaxMeetsMinusOneOnIntSwitch",
       {SwitchOf(CTYPE_INT), Case(UintMax), Case(MinusOne)},
       "fatal error: Duplicate case label value 18446744073709551615 in switch statement in "
       "t.c:3:0\nFirst case label with value 18446744073709551615 appears at line 2, column 0.\n"},
      {"UnsignedLongIs32BitsUnderArch32",
       {SwitchOf(CTYPE_ULONG), Case(MinusOne), Case(UintMax)},
       "fatal error: Duplicate case label value 4294967295 in switch statement in t.c:3:0\n"
       "First case label with value 4294967295 appears at line 2, column 0.\n"},
      {"DuplicateDefault", {Switch("k"), Default(), X("x"), Default()},
       "fatal error: Duplicate default label in switch statement in t.c:4:0\n"
       "First default label appears at line 2, column 0.\n"},
      // Jumps.
      {"BreakOutsideLoop", {If("a"), Break()},
       "fatal error: 'break' statement not within loop or switch. in t.c:2:0\n"},
      {"ContinueInSwitchOnly", {Switch("k"), Case(1), Continue()},
       "fatal error: 'continue' statement not within loop. in t.c:3:0\n"},
      {"BackwardGoto", {Label("again"), X("x"), Goto("again")},
       "fatal error: Unsupported backward goto to label `again'. in t.c:3:0\n"},
      {"InwardGoto", {Goto("in"), Begin(), Label("in")},
       "fatal error: Unsupported inward goto to label `in'. in t.c:3:0\n"},
      {"GotoIntoSiblingBlock", {Begin(), Goto("in"), End(), Begin(), Label("in")},
       "fatal error: Unsupported inward goto to label `in'. in t.c:5:0\n"},
      {"GotoIntoLoopBody", {Goto("in"), While("c"), Label("in")},
       "fatal error: Unsupported inward goto to label `in'. in t.c:3:0\n"},
      {"UndefinedLabel", {Goto("nowhere"), X("x"), End()},
       "fatal error: Undefined label `nowhere'. in t.c:3:0\n"},
      {"DuplicateLabel", {Label("l"), X("x"), Label("l")},
       "fatal error: Duplicate label `l'. in t.c:3:0\n"},
      // Branches.
      {"ElseWithoutIf", {X("x"), Else()},
       "fatal error: 'else' without matching 'if'. in t.c:2:0\n"},
      {"SecondElse", {If("a"), X("x"), Else(), X("y"), Else()},
       "fatal error: 'else' without matching 'if'. in t.c:5:0\n"},
      {"ElseAfterDoBody", {Do(), X("x"), Else()},
       "fatal error: Expected do-while condition after 'do' body. in t.c:3:0\n"},
      {"StatementInVirtualElse", {If("a"), X("x"), VirtualElse(), X("y")},
       "fatal error: Statements are not allowed inside virtual else. in t.c:4:0\n"},
      {"BraceInVirtualElse", {If("a"), X("x"), VirtualElse(), Begin()},
       "fatal error: Unexpected '{' in virtual else. in t.c:4:0\n"},
      // Loops and invariants.
      {"InvariantBeforeStatement", {Inv("P"), X("x")},
       "fatal error: Expected loop after loop invariant. in t.c:2:0\n"},
      {"TwoInvariants", {Inv("P"), Inv("Q")},
       "fatal error: Expected loop after loop invariant. in t.c:2:0\n"},
      {"TwoInvariantsBeforeDoWhileCondition", {Do(), X("x"), Inv("P"), Inv("Q")},
       "fatal error: Expected loop after loop invariant. in t.c:4:0\n"},
      {"InvariantBeforeBrace", {Inv("P"), Begin()},
       "fatal error: Expected loop after loop invariant. in t.c:2:0\n"},
      {"InvariantBeforeClosingBrace", {Inv("P"), End()},
       "fatal error: expect loop after loop invariant. in t.c:2:0\n"},
      {"DoBodyWithoutCondition", {Do(), X("x"), X("y")},
       "fatal error: Expected do-while condition after 'do' body. in t.c:3:0\n"},
      {"DoBodyBeforeClosingBrace", {Do(), Begin(), X("x"), End(), End()},
       "fatal error: expecting while condition after do-while block. in t.c:5:0\n"},
      {"DoWhileWithoutSemicolon", {Do(), X("x"), While("c"), X("y")},
       "fatal error: Expected ';' after do-while condition. in t.c:4:0\n"},
      {"DoWhileBeforeClosingBrace", {Do(), X("x"), While("c"), End()},
       "fatal error: expecting ';' after do-while condition. in t.c:4:0\n"},
  };
  return cases;
}

// EXPECT rather than ASSERT lets the loop go on after a mismatch, and the trace names the row that
// failed.
TEST(StmtTreeDeathTest, PlacementErrors) {
  for (const ErrorCase &c : ErrorCases()) {
    SCOPED_TRACE(c.name);
    Fatal r = FatalFeed(c.pieces);
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_EQ(r.err, c.want);
  }
}

// The hint has a wording of its own when the first of two equal labels carries no location.
TEST(StmtTreeDeathTest, FirstLabelWithoutLocation) {
  Fatal r = FatalOf([] {
    Body body;
    body.Feed({Switch("k")});
    ParsedExpr *label = Lit(5);
    // The location is freed before the pointer is cleared: clearing alone would leak it, and
    // freeing alone would leave the label pointing at released memory.
    SourceLocationFree(label->loc);
    label->loc = nullptr;
    ASTBuilderAddStmt(body.builder(), PartialStmtCase(label));  // no location at all
    body.Feed({Case(5)});
  });
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(r.err,
            "fatal error: Duplicate case label value 5 in switch statement in t.c:2:0\n"
            "First case label with value 5 appears at an unknown location.\n");
}

TEST(StmtTreeDeathTest, DefaultWithoutLocationIsStillFound) {
  Fatal r = FatalOf([] {
    Body body;
    body.Feed({Switch("k")});
    ASTBuilderAddStmt(body.builder(), PartialStmtDefault());  // at the current location
    body.Feed({Default()});
  });
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(r.err,
            "fatal error: Duplicate default label in switch statement in t.c:2:0\n"
            "First default label appears at line 1, column 0.\n");
}

TEST(StmtTreeDeathTest, NestingBound) {
  Fatal r = FatalOf([] {
    Body body;
    for (int i = 0; i < kParseMaxDepth; i++) body.Add(PartialStmtBlockBegin());
  });
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(r.err,
            "fatal error: Statement nesting is deeper than the limit of 10000 levels in "
            "t.c:10000:0\n");
}

// Internal inconsistencies: states the builder itself never makes.
TEST(StmtTreeDeathTest, InternalErrors) {
  // These rows hold a function instead of a list of pieces, because most of them must bend the
  // context or a piece by hand before linking.
  struct InternalCase {
    const char *name;
    std::function<void()> body;
    const char *want;
  };
  // A context with CT_FUNC and one more entry, and the piece linked there.
  auto with_entry = [](std::function<void(ControlContext *, PSTreeNode *)> push, PartialStmt *stmt) {
    // No Body counts lines here, so the location is fixed, and each row that uses this helper
    // expects t.c:7:0.
    SetCurrentLocation("t.c", 7, 0);
    PSTreeNode *root = nullptr;
    ASTBuilder *builder = ASTBuilderNew(&root);
    PSTreeNode *node = PSTreeNodeBlock(0);
    // The callback pushes its entry on top of CT_FUNC, so it is the innermost entry when the piece
    // is linked.
    push(builder->context, node);
    PSTreeLink(builder->cursor, stmt, builder->context);
  };
  const InternalCase cases[] = {
      {"AfterTheFunction",
       [] {
         Body body;
         body.Feed({End(), X("x")});
       },
       "fatal error: PSTreeLink outside of function. in t.c:2:0\n"},
      {"ForConditionAlone",
       [] {
         // The condition and step of a for arrive as a separate piece. With no for before it, the
         // piece reaches the general linking code, which refuses it.
         Body body;
         body.Add(PartialStmtForCondStep(Lit(1), nullptr));
       },
       "fatal error: for condition should be processed in for. in t.c:1:0\n"},
      {"UnknownPieceKind",
       [] {
         Body body;
         PartialStmt *stmt = PartialStmtEmpty();
         // The piece starts as a valid empty statement, so its kind, a number PSTreeLink does not
         // know, is the only thing wrong with it.
         stmt->kind = 40;
         body.Add(stmt);
       },
       "fatal error: unknown PartialStmt type in PSTreeLink. in t.c:1:0\n"},
      {"ScopeBlockClosedByBrace",
       [&] {
         // A closing brace from the source may not end a block that was pushed as virtual.
         with_entry([](ControlContext *ctx, PSTreeNode *n) { ControlContextPushVirtual(ctx, n, 1); },
                    PartialStmtBlockEnd());
       },
       "fatal error: virtual block recieve real block end. in t.c:7:0\n"},
      {"CaseWithoutSwitch",
       [&] {
         // The case entry lies directly on the function entry. Closing it needs a switch entry
         // underneath, and there is none.
         with_entry([](ControlContext *ctx, PSTreeNode *n) { ControlContextPushCase(ctx, n); },
                    PartialStmtBlockEnd());
       },
       "fatal error: case block end without switch. in t.c:7:0\n"},
      {"DefaultWithoutSwitch",
       [&] {
         // The same gap as in the row above, reached through the default entry, which has its own
         // message.
         with_entry([](ControlContext *ctx, PSTreeNode *n) { ControlContextPushDefault(ctx, n); },
                    PartialStmtBlockEnd());
       },
       "fatal error: default block end without switch. in t.c:7:0\n"},
      {"UnknownEntry",
       [&] {
         with_entry(
             [](ControlContext *ctx, PSTreeNode *n) {
               // A regular entry is pushed first so that top is an entry of this row; otherwise
               // the next line would overwrite the function entry.
               ControlContextPushCase(ctx, n);
               ctx->top->kind = 99;
             },
             PartialStmtBlockEnd());
       },
       "fatal error: unknown control stack type. in t.c:7:0\n"},
      {"IfAfterThenReachesTheBrace",
       [] {
         Body body;
         // After its then-statement the if stays on the control stack, since an else may still
         // follow.
         body.Feed({If("a"), X("x")});
         PSTreeLink(body.builder()->cursor, PartialStmtBlockEnd(), body.context());
       },
       "fatal error: if after then shouldn't be handled here. in t.c:2:0\n"},
      {"ReturnWithoutFunction",
       [] {
         SetCurrentLocation("t.c", 7, 0);
         // A zeroed context has no CT_FUNC entry, unlike the one a builder supplies. The virtual
         // block pushed below is then its only entry, and the return finds no function around it.
         ControlContext ctx{};
         PSTreeNode *block = PSTreeNodeBlock(0);
         ControlContextPushVirtual(&ctx, block, 0);
         PSTreeLink(block->block.body, PartialStmtReturn(nullptr, nullptr), &ctx);
       },
       "fatal error: 'return' statement not within function. in t.c:7:0\n"},
  };
  for (const InternalCase &c : cases) {
    SCOPED_TRACE(c.name);
    Fatal r = FatalOf(c.body);
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_EQ(r.err, c.want);
  }
}

// ---- Labels that do not collide --------------------------------------------------------------

TEST(StmtTreeTest, LabelsThatDiffer) {
  // Label pairs that look alike but must be accepted, the counterpart of the duplicate rows in
  // ErrorCases.
  struct DiffCase {
    const char *name;
    // The width of long follows this setting, so the same two labels collide on an unsigned long
    // switch under 32 and differ under 64.
    int32_t arch;
    std::vector<Make> pieces;
  };
  // Under 64, -1 on unsigned long becomes 18446744073709551615, which is not 4294967295. On an
  // unsigned char switch 256 would wrap to 0, but the labels convert to int and stay 0 and 256.
  // The sum 0 + 1 is not computed, so it does not meet label 1, whereas the difference 2 - 1 in
  // DuplicateCaseValue does.
  const DiffCase cases[] = {
      // Without a checked type the 64-bit values compare.
      {"Untyped", 32, {Switch("k"), Case(MinusOne), Case(UintMax)}},
      {"LongLongSwitch", 32, {SwitchOf(CTYPE_LONGLONG), Case(MinusOne), Case(UintMax)}},
      {"UnsignedLongUnderArch64", 64, {SwitchOf(CTYPE_ULONG), Case(MinusOne), Case(UintMax)}},
      // Labels convert to the promoted type, not to the switch's own.
      {"UnsignedCharSwitch", 32, {SwitchOf(CTYPE_UCHAR), Case(0), Case(256)}},
      {"SumIsNotEvaluated", 32,
       {Switch("k"), Case(1), Case([] { return ParsedExprBinary(PBO_ADD, Lit(0), Lit(1)); })}},
  };
  // ParasArch is global, so the value is put back after the loop; otherwise later tests in this
  // process would run with the setting of the last row.
  int32_t saved = ParasArch;
  for (const DiffCase &c : cases) {
    SCOPED_TRACE(c.name);
    // Set before the pieces are fed, because labels are compared while they are being added.
    ParasArch = c.arch;
    Body body;
    body.Feed(c.pieces);
    // The statement gives the last label a body, the first End closes the switch and the second
    // closes the function, for which Feed must return 1. A wrongly reported duplicate would end
    // the whole test process before this line.
    EXPECT_EQ(body.Feed({X("x"), End(), End()}), 1);
  }
  ParasArch = saved;
}

}  // namespace
