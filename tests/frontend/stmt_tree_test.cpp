// Statement trees from hand-built pieces: the shapes of loops, branches,
// switches and scopes, the targets and exit depths of jumps, invariant
// attachment, locations, release (LSan watches) and the printers.
#include "frontend/stmt_tree.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "SymExec/middle_end/SymState.h"
#include "semantics/env.h"
#include "tests/common/printed.h"
#include "tests/frontend/stmt_tree_support.h"
#include "tests/frontend/tree_builders.h"

namespace {

using namespace stmt_tree_test;

// One table row: the pieces go in order into a fresh Body, and the printed tree must equal `want`
// exactly, indentation included.
struct ShapeCase {
  const char *name;
  std::vector<Make> pieces;  // the function's closing brace included
  const char *want;
};

// Shared by the braced and the unbraced loop, so the braces must leave no trace in the tree. The
// function block takes #1 and the loop #2; numbers follow the printed order, and jumps name their
// targets by them.
const char kWhileShape[] =
    "#1 block\n"
    "  begin\n"
    "  #2 while (c)\n"
    "    begin\n"
    "    x;\n"
    "    end\n"
    "  y;\n"
    "  end\n";

// The same text serves the braced and the unbraced form. An `if` gets no number, so the loop is
// #2. An else part is printed even though no Else piece came, because `y;` arrived in its place.
const char kIfWhileShape[] =
    "#1 block\n"
    "  begin\n"
    "  if (a)\n"
    "    then\n"
    "    #2 while (b)\n"
    "      begin\n"
    "      x;\n"
    "      end\n"
    "    end\n"
    "    else\n"
    "    end\n"
    "  y;\n"
    "  end\n";

// The rows hold Make functions, not pieces, so the static table owns no parse nodes and every Feed
// builds new ones. In the expected texts, `exit` counts the scopes a jump leaves: a break directly
// in a case leaves the case and the switch (2), a continue in a switch that is a loop's body
// leaves case, switch and loop (3), and a goto at the label's own level leaves 0.
const std::vector<ShapeCase> &ShapeCases() {
  static const std::vector<ShapeCase> cases = {
      {"WhileSingleStatement", {While("c"), X("x"), X("y"), End()}, kWhileShape},
      // The brace opens the waiting body instead of making a block.
      {"WhileBracedBody", {While("c"), Begin(), X("x"), End(), X("y"), End()}, kWhileShape},
      {"IfWithoutElse",
       {If("a"), X("x"), X("y"), End()},
       "#1 block\n  begin\n  if (a)\n    then\n    x;\n    end\n    else\n    end\n  y;\n  end\n"},
      {"IfElse",
       {If("a"), X("x"), Else(), X("z"), X("y"), End()},
       "#1 block\n  begin\n  if (a)\n    then\n    x;\n    end\n    else\n    z;\n    end\n"
       "  y;\n  end\n"},
      {"IfBracedElseBraced",
       {If("a"), Begin(), X("x"), End(), Else(), Begin(), X("z"), End(), X("y"), End()},
       "#1 block\n  begin\n  if (a)\n    then\n    x;\n    end\n    else\n    z;\n    end\n"
       "  y;\n  end\n"},
      {"IfWhileClosedByOneStatement", {If("a"), While("b"), X("x"), X("y"), End()}, kIfWhileShape},
      {"IfWhileBraced",
       {If("a"), Begin(), While("b"), Begin(), X("x"), End(), End(), X("y"), End()},
       kIfWhileShape},
      // Each then branch that ends without an else ends the one around it.
      {"NestedIfsWithoutElse",
       {If("a"), If("b"), If("c"), X("x"), X("y"), End()},
       "#1 block\n  begin\n  if (a)\n    then\n    if (b)\n      then\n      if (c)\n"
       "        then\n        x;\n        end\n        else\n        end\n      end\n"
       "      else\n      end\n    end\n    else\n    end\n  y;\n  end\n"},
      {"ElseBindsToInnerIf",
       {If("a"), If("b"), X("x"), Else(), X("y"), Else(), X("z"), End()},
       "#1 block\n  begin\n  if (a)\n    then\n    if (b)\n      then\n      x;\n      end\n"
       "      else\n      y;\n      end\n    end\n    else\n    z;\n    end\n  end\n"},
      {"IfWithoutElseAtFunctionEnd",
       {While("c"), If("a"), X("x"), End()},
       "#1 block\n  begin\n  #2 while (c)\n    begin\n    if (a)\n      then\n      x;\n"
       "      end\n      else\n      end\n    end\n  end\n"},
      {"BraceBlock",
       {Begin(), Decl("v"), X("x"), End(), X("y"), End()},
       "#1 block\n  begin\n  #2 block\n    begin\n    int v;\n    x;\n    end\n  y;\n  end\n"},
      {"DoWhileSingle",
       {Do(), X("x"), While("c"), Empty(), X("y"), End()},
       "#1 block\n  begin\n  #2 do while (c)\n    begin\n    x;\n    end\n  y;\n  end\n"},
      {"DoWhileInIfEndsTheBranch",
       {If("a"), Do(), Begin(), X("x"), End(), While("c"), Empty(), X("y"), End()},
       "#1 block\n  begin\n  if (a)\n    then\n    #2 do while (c)\n      begin\n      x;\n"
       "      end\n    end\n    else\n    end\n  y;\n  end\n"},
      {"ForScopeHoldsInitAndLoop",
       {For("c"), X("x"), X("y"), End()},
       "#1 block\n  begin\n  #2 block\n    begin\n    i = 0;\n    #3 for (c; i++)\n      begin\n"
       "      x;\n      end\n    end\n  y;\n  end\n"},
      {"ForBracedBody",
       {For("c"), Begin(), X("x"), End(), X("y"), End()},
       "#1 block\n  begin\n  #2 block\n    begin\n    i = 0;\n    #3 for (c; i++)\n      begin\n"
       "      x;\n      end\n    end\n  y;\n  end\n"},
      {"SwitchCasesAndDefault",
       {Switch("k"), Decl("v"), Case(1), X("x"), Break(), Case(2), Begin(), X("y"), End(),
        Default(), X("z"), End(), End()},
       "#1 block\n  begin\n  #2 switch (k)\n    begin\n    int v;\n    case 1:\n      begin\n"
       "      x;\n      break; -> #2 break, exit 2\n      end\n    case 2:\n      begin\n"
       "      #3 block\n        begin\n        y;\n        end\n      end\n    default:\n"
       "      begin\n      z;\n      end\n    end\n  end\n"},
      {"EmptySwitch",
       {Switch("k"), End(), X("y"), End()},
       "#1 block\n  begin\n  #2 switch (k)\n    begin\n    end\n  y;\n  end\n"},
      {"SwitchAsLoopBody",
       {While("c"), Switch("k"), Case(1), Continue(), End(), X("y"), End()},
       "#1 block\n  begin\n  #2 while (c)\n    begin\n    #3 switch (k)\n      begin\n"
       "      case 1:\n        begin\n        continue; -> #2 continue, exit 3\n        end\n"
       "      end\n    end\n  y;\n  end\n"},
      {"BreakInIfInBracedWhile",
       {While("c"), Begin(), If("d"), Break(), End(), End()},
       "#1 block\n  begin\n  #2 while (c)\n    begin\n    if (d)\n      then\n"
       "      break; -> #2 break, exit 2\n      end\n      else\n      end\n    end\n  end\n"},
      {"ReturnTargetsTheFunction",
       {While("c"), Begin(), Return(), End(), Return(), End()},
       "#1 block\n  begin\n  #2 while (c)\n    begin\n    return; -> #1\n    end\n"
       "  return; -> #1\n  end\n"},
      {"ForwardGotos",
       {Goto("out"), Begin(), Begin(), Goto("out"), End(), End(), Label("out"), X("x"), End()},
       "#1 block\n  begin\n  goto out; -> #4, exit 0\n  #2 block\n    begin\n    #3 block\n"
       "      begin\n      goto out; -> #4, exit 2\n      end\n    end\n  #4 out:\n  x;\n  end\n"},
      {"GotoOutOfSingleStatementBranch",
       {If("a"), Goto("done"), X("x"), Label("done"), End()},
       "#1 block\n  begin\n  if (a)\n    then\n    goto done; -> #2, exit 1\n    end\n"
       "    else\n    end\n  x;\n  #2 done:\n  end\n"},
      {"InvariantAttachesToWhile",
       {Inv("P"), While("c"), X("x"), End()},
       "#1 block\n  begin\n  #2 while (c) /*@ Inv P;*/\n    begin\n    x;\n    end\n  end\n"},
      {"InvariantAttachesToFor",
       {Inv("P"), For("c"), X("x"), End()},
       "#1 block\n  begin\n  #2 block\n    begin\n    i = 0;\n    #3 for (c; i++) /*@ Inv P;*/\n"
       "      begin\n      x;\n      end\n    end\n  end\n"},
      {"InvariantAttachesToDoWhile",
       {Do(), Begin(), X("x"), End(), Inv("P"), While("c"), Empty(), End()},
       "#1 block\n  begin\n  #2 do while (c) /*@ Inv P;*/\n    begin\n    x;\n    end\n  end\n"},
      {"AnnotationsEndNoBody",
       {While("c"), Assert("P"), X("x"), X("y"), End()},
       "#1 block\n  begin\n  #2 while (c)\n    begin\n    /*@ P;*/\n    x;\n    end\n  y;\n"
       "  end\n"},
      {"VirtualElseHoldsAnnotations",
       {If("a"), X("x"), VirtualElse(), Assert("P"), End(), X("y"), End()},
       "#1 block\n  begin\n  if (a)\n    then\n    x;\n    end\n    else\n    #2 block\n"
       "      begin\n      /*@ P;*/\n      end\n    end\n  y;\n  end\n"},
      {"CaseWithNestedBlockAndDeclaration",
       {Switch("k"), Case(1), Begin(), Decl("v"), End(), End(), End()},
       "#1 block\n  begin\n  #2 switch (k)\n    begin\n    case 1:\n      begin\n"
       "      #3 block\n        begin\n        int v;\n        end\n      end\n    end\n  end\n"},
  };
  return cases;
}

TEST(StmtTreeTest, Shapes) {
  for (const ShapeCase &c : ShapeCases()) {
    SCOPED_TRACE(c.name);
    Body body;
    // Feed returns the result of the last piece, so this 1 is the answer to the function's closing
    // brace; what earlier pieces returned is not looked at here.
    EXPECT_EQ(body.Feed(c.pieces), 1);
    EXPECT_EQ(body.Tree(), c.want);
    // Closing the function leaves nothing to continue from: no cursor, an empty control stack and
    // no goto still waiting for its label.
    EXPECT_EQ(body.builder()->cursor, nullptr);
    EXPECT_EQ(body.context()->top, nullptr);
    EXPECT_FALSE(ASTBuilderHasPendingGotos(body.builder()));
  }
}

// Without braces a single statement is the whole body, so `x;` both joins the loop and closes it.
// The cursor then rests on the loop node, ready for the next statement to follow it.
TEST(StmtTreeTest, CursorAfterSingleStatementIsTheLoop) {
  Body body;
  EXPECT_EQ(body.Feed({While("c"), X("x")}), 0);
  // `block.body` is the head node that opens the block, so its `next` is the first real statement.
  // Other tests reach into trees the same way.
  PSTreeNode *loop = body.root()->block.body->next;
  ASSERT_EQ(loop->kind, PSN_WHILE);
  EXPECT_EQ(body.builder()->cursor, loop);
  // The loop's entry has been popped, leaving the function's own entry on top.
  EXPECT_EQ(body.context()->top->kind, CT_FUNC);
  // The loop's own slots start empty and an empty invariant stands in.
  ASSERT_NE(loop->loop.inv, nullptr);
  // A loop without an annotation still has an invariant statement, one whose item list is null.
  // Code that reads it must test `items`, not `inv`.
  EXPECT_EQ(loop->loop.inv->kind, PS_INV);
  EXPECT_EQ(loop->loop.inv->inv.items, nullptr);
}

// A loop starts out waiting for an unbraced body, and that is noted in two places: `is_virtual` on
// the control entry and `open_body` on the body's head node. An opening brace has to clear both,
// or the first statement inside would end the loop.
TEST(StmtTreeTest, BraceClearsTheVirtualFlags) {
  Body body;
  body.Feed({While("c")});
  ControlEntry *top = body.context()->top;
  ASSERT_EQ(top->kind, CT_WHILE);
  EXPECT_EQ(top->is_virtual, 1);
  // At this point the cursor is the head of the loop's empty body, not the loop node itself.
  PSTreeNode *head = body.builder()->cursor;
  ASSERT_EQ(head->kind, PSN_BRANCH_HEAD);
  EXPECT_EQ(head->open_body, 1);
  body.Feed({Begin()});
  // The brace reuses the entry and the head that the loop already made. No block node or scope is
  // added, which is why the pointers taken before the brace still compare equal.
  EXPECT_EQ(body.context()->top, top);
  EXPECT_EQ(top->is_virtual, 0);
  EXPECT_EQ(head->open_body, 0);
  EXPECT_EQ(body.builder()->cursor, head);
  // A declaration in the braced body is accepted.
  body.Feed({Decl("v"), End(), End()});
}

// `x;` ends the inner loop, and the finished loop in turn ends the then branch. The `if` cannot be
// closed yet, because an else may follow, so an entry stays on the stack to wait for the next
// piece.
TEST(StmtTreeTest, IfWhileLeavesIfAfterThen) {
  Body body;
  body.Feed({If("a"), While("b"), X("x")});
  ControlEntry *top = body.context()->top;
  ASSERT_EQ(top->kind, CT_IF_AFTER_THEN);
  // This waiting entry has id 0, whereas the scopes in EntryIdsAndJumpPaths are numbered from 1.
  EXPECT_EQ(top->id, 0);
  EXPECT_EQ(top->node->kind, PSN_IF);
  EXPECT_EQ(top->below->kind, CT_FUNC);
  EXPECT_EQ(body.builder()->cursor, top->node);
  // Anything but an else settles the wait, so this one brace finishes the `if` and closes the
  // function as well.
  body.Feed({End()});
}

TEST(StmtTreeTest, SumLabelsEscapeTheDuplicateCheck) {
  Body body;
  // Adds up to 1, the value of the first label, yet CaseLabelConstValue does not evaluate sums.
  // The second case is therefore accepted instead of being seen as a repeat.
  auto sum = [] { return ParsedExprBinary(PBO_ADD, Lit(0), Lit(1)); };
  EXPECT_EQ(body.Feed({Switch("k"), Case(1), X("x"), Case(sum), X("y"), End(), End()}), 1);
  PSTreeNode *sw = body.root()->block.body->next;
  ASSERT_EQ(sw->kind, PSN_SWITCH);
  // Labels that evaluate to a constant are recorded here; the sum left no entry, so the list ends
  // after the first value.
  ASSERT_NE(sw->sw.values, nullptr);
  EXPECT_EQ(sw->sw.values->value, 1u);
  EXPECT_EQ(sw->sw.values->next, nullptr);
}

// The same kind of piece gives two answers: a brace that closes an inner block returns 0, while
// the one that finds no inner block open closes the function and returns 1.
TEST(StmtTreeTest, FunctionClosingBrace) {
  Body body;
  EXPECT_EQ(body.Add(PartialStmtBlockBegin()), 0);
  EXPECT_EQ(body.Add(PartialStmtBlockEnd()), 0);
  EXPECT_EQ(body.Add(PartialStmtBlockEnd()), 1);

  // PSTreeLink itself answers null for the closing brace.
  PSTreeNode *root = nullptr;
  // This builder is driven without Body, so the test has to release the root and the builder
  // itself, in the order that Body's destructor uses.
  ASTBuilder *builder = ASTBuilderNew(&root);
  EXPECT_EQ(ASTBuilderRoot(builder), root);
  EXPECT_EQ(builder->scope_count, 1);
  // PSTreeLink returns the next cursor, and null means there is no place left to add to. The end
  // node is linked all the same, directly after the head, since the function is empty.
  EXPECT_EQ(PSTreeLink(builder->cursor, PartialStmtBlockEnd(), builder->context), nullptr);
  EXPECT_EQ(root->block.body->next->kind, PSN_END);
  PSTreeNodeFree(root);
  ASTBuilderFree(builder);
}

// A goto records the ids of the scopes around it, outermost first, and the label does the same.
// The exit depth is what remains of the goto's path beyond the part both share: {1, 2, 3} against
// {1} leaves 3 - 1 = 2 scopes to exit.
TEST(StmtTreeTest, EntryIdsAndJumpPaths) {
  Body body;
  body.Feed({Begin(), If("a"), Begin(), Goto("out")});
  // CT_FUNC 1, the block 2, the then branch 3.
  const JumpRecord *go = body.context()->gotos;
  ASSERT_NE(go, nullptr);
  EXPECT_STREQ(go->name, "out");
  EXPECT_EQ(go->id, 1);
  ASSERT_EQ(go->depth, 3);
  EXPECT_EQ(go->path[0], 1);
  EXPECT_EQ(go->path[1], 2);
  EXPECT_EQ(go->path[2], 3);
  // The label has not been seen, so the goto counts as unresolved and has no target yet.
  EXPECT_TRUE(ASTBuilderHasPendingGotos(body.builder()));
  EXPECT_EQ(body.context()->unresolved, 1);
  // Both scopes are closed before the label arrives, so its path holds just the function's entry.
  // The record in `go` must outlive those scopes, because it is read again below.
  body.Feed({End(), End(), Label("out")});
  const JumpRecord *label = body.context()->labels;
  ASSERT_NE(label, nullptr);
  EXPECT_EQ(label->id, 2);
  EXPECT_EQ(label->depth, 1);
  EXPECT_FALSE(ASTBuilderHasPendingGotos(body.builder()));
  // The target is the address of the label's `states` field, not the label node, so states moved
  // along the jump can be put straight into it.
  EXPECT_EQ(go->node->go.target, &label->node->label.states);
  EXPECT_EQ(go->node->go.exit_depth, 2);
  body.Feed({End()});
}

TEST(StmtTreeTest, LocationsGrowWithTheirStatements) {
  Body body;
  body.Feed({While("c"), Begin(), X("x"), X("y")});
  PSTreeNode *loop = body.root()->block.body->next;
  ASSERT_NE(loop->start_loc, nullptr);
  EXPECT_EQ(loop->start_loc->line, 1);
  // A construct's end is written as it closes; braces do not move it, and
  // the root follows every statement.
  body.Feed({End()});
  EXPECT_EQ(loop->end_loc->line, 4);
  EXPECT_EQ(loop->end_loc->column, 9);
  EXPECT_EQ(body.root()->start_loc->line, 1);
  EXPECT_EQ(body.root()->end_loc->line, 5);
  // Heads and ends stand at the current location.
  PSTreeNode *head = loop->loop.body;
  EXPECT_EQ(head->start_loc->line, 1);
  // Head, `x;`, `y;`, end: three steps from the head reach the node that closes the body.
  EXPECT_EQ(head->next->next->next->kind, PSN_END);
  EXPECT_EQ(head->next->next->next->start_loc->line, 5);

  // A case's range stops before the next label.
  body.Feed({Switch("k"), Case(1), X("x"), Case(2), End()});
  PSTreeNode *sw = loop->next;
  ASSERT_EQ(sw->kind, PSN_SWITCH);
  PSTreeNode *first = sw->sw.body->next;
  ASSERT_EQ(first->kind, PSN_CASE);
  EXPECT_EQ(first->start_loc->line, 7);
  EXPECT_EQ(first->end_loc->line, 8);
  EXPECT_EQ(sw->end_loc->line, 9);
  body.Feed({End()});
}

// Three operations differ in what they overwrite. Filling sets empty slots and leaves the others,
// extending moves the end and keeps the start, and setting replaces both with those of the node's
// own statement.
TEST(StmtTreeTest, LocationOperations) {
  char file[] = "f.c";
  SourceLocation a{file, 3, 1}, b{file, 4, 2}, c{file, 9, 9};
  PartialStmt *stmt = PartialStmtBreak();
  PartialStmtSetLocations(stmt, &a, &b);
  PartialStmt *later = PartialStmtBreak();
  PartialStmtSetLocations(later, &b, &c);
  PartialStmt *half = PartialStmtBreak();
  // Has a start but no end, to show that a half-filled range is not used for extending.
  PartialStmtSetLocations(half, &a, nullptr);

  PSTreeNode *node = PSTreeNodeDefault();  // no statement: no locations
  EXPECT_EQ(node->start_loc, nullptr);
  PSTreeNodeExtendTo(node, half);  // a statement without both locations does nothing
  EXPECT_EQ(node->start_loc, nullptr);
  PSTreeNodeFillLocations(node, stmt);
  EXPECT_EQ(node->start_loc->line, 3);
  EXPECT_EQ(node->end_loc->line, 4);
  PSTreeNodeFillLocations(node, later);  // slots already filled stay
  EXPECT_EQ(node->end_loc->line, 4);
  PSTreeNodeExtendTo(node, later);
  EXPECT_EQ(node->start_loc->line, 3);
  EXPECT_EQ(node->end_loc->line, 9);
  PSTreeNodeSetLocations(node);  // back to the (absent) statement's
  EXPECT_EQ(node->start_loc, nullptr);
  EXPECT_EQ(node->end_loc, nullptr);
  PSTreeNodeFree(node);

  // From here the three statements belong to the nodes built from them, so freeing the node list
  // releases them; they must not be freed separately.
  PSTreeNode *simple = PSTreeNodeSimple(stmt);
  EXPECT_EQ(simple->start_loc->line, 3);
  EXPECT_STREQ(simple->end_loc->file, "f.c");
  EXPECT_NE(simple->start_loc, stmt->start_loc);  // a copy of its own
  PSTreeNodeAppend(simple, PSTreeNodeSimple(later));
  // Append walks to the end of the chain and returns the last node, so it can be called on the
  // first node each time.
  PSTreeNode *tail = PSTreeNodeAppend(simple, PSTreeNodeSimple(half));
  EXPECT_EQ(simple->next->next, tail);
  PSTreeNodeListFree(simple);
  PSTreeNodeFree(nullptr);
  PSTreeNodeListFree(nullptr);
}

TEST(StmtTreeTest, PiecesNotKeptAreReleasedAndUnfinishedTreesFree) {
  // Every kind of piece the tree drops or keeps, then a builder freed in
  // the middle with a pending invariant: LeakSanitizer checks the releases.
  Body body;
  // The closing brace ends the switch, while the outer block stays open. The empty statement after
  // the `for` is its body; the one after the `while` is the semicolon that ends the do-while. The
  // final invariant has no loop to attach to.
  body.Feed({Begin(), Switch("k"), Case(1), X("x"), Default(), End(), For("c"), Empty(), Do(),
             X("x"), While("c"), Empty(), If("a"), X("x"), Else(), X("z"), Label("l"), Inv("P")});
  EXPECT_EQ(body.context()->top->kind, CT_INV_PENDING);
}

// Deep input must not exhaust the call stack, whether the tree is being built, printed or
// released.
TEST(StmtTreeTest, DeepNestingBuildsPrintsAndReleases) {
  {
    // The inner scope destroys the first tree before the second one is built.
    Body body;
    // CT_FUNC and 9999 blocks fill the stack to its bound.
    for (int i = 0; i < kParseMaxDepth - 1; i++) body.Add(PartialStmtBlockBegin());
    // The function's own entry counts towards the bound, hence one block fewer than
    // kParseMaxDepth.
    EXPECT_EQ(body.context()->entries, kParseMaxDepth);
    for (int i = 0; i < kParseMaxDepth - 1; i++) body.Add(PartialStmtBlockEnd());
    EXPECT_EQ(body.Add(PartialStmtBlockEnd()), 1);
  }
  // The printer walks without recursion (its text grows with the square of
  // the depth, so a smaller tree shows it).
  Body body;
  const int depth = 2000;
  // None of the loops has braces, so the single `x;` below ends all 2000 of them, and the next
  // brace already closes the function.
  for (int i = 0; i < depth; i++) body.Add(PartialStmtWhile(V("c")));
  EXPECT_EQ(body.Add(PartialStmtExpr(ParsedCommandFromExpr(V("x")))), 0);
  EXPECT_EQ(body.Add(PartialStmtBlockEnd()), 1);
  std::string text = body.Tree();
  size_t x = text.find("x;\n");
  ASSERT_NE(x, std::string::npos);
  // Guards the subtraction in the next check, which is unsigned and would wrap if the text before
  // `x;` were too short.
  ASSERT_GT(x, size_t{2 * (depth + 1)});
  // Each level indents by two spaces, and the function block adds one level to the 2000 loops,
  // giving 4002 spaces. The search backwards from `x;` must therefore stop at the newline just
  // before them.
  EXPECT_EQ(text.find_last_not_of(' ', x - 1), x - 1 - 2 * (depth + 1));  // the innermost body
  // The function block is #1, so the innermost of the 2000 loops is #2001.
  EXPECT_NE(text.find("#2001 while (c)\n"), std::string::npos);
}

// ---- Case labels -------------------------------------------------------------------------

struct LabelCase {
  const char *name;
  std::function<ParsedExpr *()> build;
  // What CaseLabelConstValue should return; `value` is compared when this is true.
  bool evaluated;
  uint64_t value;
};

TEST(StmtTreeTest, CaseLabelConstValue) {
  // Static, so the row's lambda can point to it without a capture. The expression refers to this
  // record, which must outlive it.
  static EnumeratorInfo minus_two{1, nullptr, -2, nullptr, nullptr};
  const LabelCase cases[] = {
      {"Literal", [] { return Lit(7); }, true, 7},
      {"Negation", [] { return ParsedExprUnary(PUO_NEG, Lit(1)); }, true, ~uint64_t{0}},
      {"Difference", [] { return ParsedExprBinary(PBO_SUB, Lit(2), Lit(1)); }, true, 1},
      {"NegatedDifference",
       [] { return ParsedExprUnary(PUO_NEG, ParsedExprBinary(PBO_SUB, Lit(1), Lit(3))); }, true,
       2},
      {"EnumeratorSignExtended",
       [] {
         ParsedExpr *e = ParsedExprEnumerator(xstrdup("A"));
         // The enumerator's -2 is widened with its sign to 64 bits, which gives ~1, the same bits
         // as 2^64 - 2.
         e->enumerator.info = &minus_two;
         return e;
       },
       true, ~uint64_t{1}},
      {"UnresolvedEnumerator", [] { return ParsedExprEnumerator(xstrdup("A")); }, false, 0},
      {"Sum", [] { return ParsedExprBinary(PBO_ADD, Lit(0), Lit(1)); }, false, 0},
      {"Cast", [] { return ParsedExprCast(tree_builders::IntTypeName(), Lit(1)); }, false, 0},
      {"BitwiseNot", [] { return ParsedExprUnary(PUO_BNOT, Lit(1)); }, false, 0},
      {"Variable", [] { return V("k"); }, false, 0},
      {"DifferenceWithVariable", [] { return ParsedExprBinary(PBO_SUB, Lit(2), V("k")); }, false,
       0},
  };
  for (const LabelCase &c : cases) {
    SCOPED_TRACE(c.name);
    ParsedExpr *e = c.build();
    // A seed that no row expects, so an evaluated label whose result was never written would fail
    // the comparison.
    uint64_t value = 12345;
    EXPECT_EQ(CaseLabelConstValue(e, &value), c.evaluated);
    if (c.evaluated) {
      EXPECT_EQ(value, c.value);
    }
    // Evaluating a label does not take it over, so the caller still has to free it.
    ParsedExprFree(e);
  }
  uint64_t value = 0;
  EXPECT_FALSE(CaseLabelConstValue(nullptr, &value));
}

// ---- Goto transfer ----------------------------------------------------------------------------

TEST(StmtTreeTest, GotoTransferWithoutStatesDoesNothing) {
  Body body;
  body.Feed({Goto("l"), Label("l")});
  PSTreeNode *label = body.context()->labels->node;
  PSTreeGotoTransfer(body.builder(), label, nullptr);
  PSTreeGotoTransfer(body.builder(), body.root(), nullptr);  // not a label
  // The goto never held any states, and neither call gave it some.
  EXPECT_EQ(body.context()->gotos->node->go.states, nullptr);
  body.Feed({End()});
}

TEST(StmtTreeDeathTest, GotoTransferStandIns) {
  // A goto holding states, with the scopes it leaves in its snapshot.
  auto run = [](int32_t frames) {
    // The fatal error ends the process, so the whole set-up runs in a child and the parent sees
    // its exit code and messages.
    return FatalOf([frames] {
      static SymState held{NORMAL, {}};
      held.list = &held;  // any non-empty list
      Body body;
      body.Feed({Begin(), Goto("l"), End(), Label("l")});
      PSTreeNode *go = body.context()->gotos->node;
      // States are planted by hand after the label has resolved the goto, since no executor runs
      // here to produce them.
      go->go.states = &held;
      for (int32_t i = 0; i < frames; i++) {
        ExecStateScope *frame = static_cast<ExecStateScope *>(xmalloc(sizeof(ExecStateScope)));
        ExecStateScopeInit(frame);
        // Puts the frame at the front of the snapshot; the frames are alike, so their order does
        // not matter.
        frame->next = go->go.scopes;
        go->go.scopes = frame;
      }
      PSTreeGotoTransfer(body.builder(), body.context()->labels->node, nullptr);
    });
  };
  Fatal r = run(2);
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(r.err, "fatal error: ControlFlowExec is not installed: only the executor moves states along a jump in t.c:4:0\n");
  r = run(0);
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(r.err, "fatal error: goto scope snapshot is shorter than exit depth. in t.c:4:0\n");
}

// ---- Printers ----------------------------------------------------------------------------------

TEST(StmtTreeTest, ControlContextDump) {
  EXPECT_EQ(PrintedText([](FILE *out) { ControlContextDump(nullptr, out); }),
            "control_context is NULL\n");
  Body body;
  body.Feed({Switch("k"), Case(1), If("a"), Begin(), While("b")});
  // The stack is linked from the innermost entry outwards through `below`, the order in which the
  // dump numbers it from 0.
  ControlEntry *w = body.context()->top;
  ControlEntry *then = w->below;
  ControlEntry *c = then->below;
  ControlEntry *sw = c->below;
  ControlEntry *func = sw->below;
  char want[1024];
  // Addresses change from run to run, so the expected text is assembled from the live entries. The
  // `if` has a brace and prints virtual=no, while the loop is still waiting for its one statement
  // and prints yes. The function's entry shows its `states` pointer where the others show a node.
  snprintf(want, sizeof want,
           "\n========== Control Context Stack ==========\n\n"
           "[0] CT_WHILE (while_node @ %p, virtual=yes)\n"
           "  [1] CT_IF_THEN (if_node @ %p, virtual=no)\n"
           "    [2] CT_CASE (case_node @ %p)\n"
           "      [3] CT_SWITCH (switch_node @ %p, dead_zone=no, virtual=yes)\n"
           "        [4] CT_FUNC (func_info @ %p)\n"
           "==========================================\n\n",
           static_cast<void *>(w->node), static_cast<void *>(then->node),
           static_cast<void *>(c->node), static_cast<void *>(sw->node),
           static_cast<void *>(func->states));
  EXPECT_EQ(PrintedText([&](FILE *out) { ControlContextDump(body.context(), out); }), want);

  // Value-initialised, so its top is null: a context that exists but is empty prints differently
  // from a null one.
  ControlContext empty{};
  EXPECT_EQ(PrintedText([&](FILE *out) { ControlContextDump(&empty, out); }),
            "\n========== Control Context Stack ==========\n\nStack is empty\n"
            "==========================================\n\n");
  // `x;` ends the unbraced loop, then the braces close the then branch, the switch and the
  // function.
  body.Feed({X("x"), End(), End(), End()});
}

TEST(StmtTreeTest, ControlContextDumpOtherKinds) {
  Body body;
  // `x;` ends the body, and the do-while now waits for its condition. The invariant goes to that
  // waiting loop, so the top entry stays the same.
  body.Feed({Do(), X("x"), Inv("P")});
  ControlEntry *cond = body.context()->top;
  ASSERT_EQ(cond->kind, CT_DO_WHILE_COND);
  char want[512];
  snprintf(want, sizeof want,
           "\n========== Control Context Stack ==========\n\n"
           "[0] CT_DO_WHILE_COND (do_while_node @ %p)\n"
           "  [1] CT_FUNC (func_info @ %p)\n"
           "==========================================\n\n",
           static_cast<void *>(cond->node), static_cast<void *>(cond->below->states));
  EXPECT_EQ(PrintedText([&](FILE *out) { ControlContextDump(body.context(), out); }), want);
  // With the condition read, the do-while waits for its semicolon; this entry is printed without a
  // pointer.
  body.Feed({While("c")});
  snprintf(want, sizeof want,
           "\n========== Control Context Stack ==========\n\n"
           "[0] CT_DO_WHILE_END\n"
           "  [1] CT_FUNC (func_info @ %p)\n"
           "==========================================\n\n",
           static_cast<void *>(body.context()->top->below->states));
  EXPECT_EQ(PrintedText([&](FILE *out) { ControlContextDump(body.context(), out); }), want);
  // The empty statement completes the do-while. The next invariant then has no loop waiting for it
  // and is held on the stack until one comes.
  body.Feed({Empty(), Inv("Q")});
  snprintf(want, sizeof want,
           "\n========== Control Context Stack ==========\n\n"
           "[0] CT_INV_PENDING (pending_inv @ %p)\n"
           "  [1] CT_FUNC (func_info @ %p)\n"
           "==========================================\n\n",
           static_cast<void *>(body.context()->top->inv),
           static_cast<void *>(body.context()->top->below->states));
  EXPECT_EQ(PrintedText([&](FILE *out) { ControlContextDump(body.context(), out); }), want);
  // The new loop takes the pending invariant, and `x;` ends that loop.
  body.Feed({While("c"), X("x")});
  body.Feed({End()});
}

TEST(StmtTreeTest, TreePrintForms) {
  Body body;
  body.Feed({While("c"), X("x"), End()});
  std::string text = body.Tree();
  // Printing to a stream and building a string must give the same text.
  EXPECT_EQ(PrintedText([&](FILE *out) { PSTreePrint(out, body.root()); }), text);
}

TEST(StmtTreeTest, UnfinishedTreePrints) {
  // A goto before its label, a do-while before its condition, an open case.
  Body body;
  // Nothing closes the case, the switch or the function, so their `end` lines are absent below.
  // The do body does have one, because `x;` was all of it, and the unresolved goto shows `?` for
  // its target.
  body.Feed({Goto("l"), Switch("k"), Case(1), Do(), X("x")});
  EXPECT_EQ(body.Tree(),
            "#1 block\n  begin\n  goto l; -> ?\n  #2 switch (k)\n    begin\n    case 1:\n"
            "      begin\n      #3 do\n        begin\n        x;\n        end\n");
  // Even for a null tree the result is an allocated string, which the caller frees.
  char *empty = PSTreeToString(nullptr);
  EXPECT_STREQ(empty, "");
  free(empty);
}

}  // namespace
