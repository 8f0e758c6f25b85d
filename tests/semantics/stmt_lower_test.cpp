/*
 * Tests how parsed body items are lowered into lists of partial statement pieces, and how
 * assertion items become invariant cases. The corpus test compares the text LowerRun gives for
 * each C file with a stored golden. Other tests build items by hand, pass them to
 * ParsedStmtToPartialStmts and look at kinds, locations and ownership, then release the item and
 * the pieces separately. Refused input ends the process, so those checks run as death tests that
 * match the exit status and the message.
 */
#include "semantics/stmt_lower.h"

#include <dirent.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "common/list.h"
#include "common/memory.h"
#include "frontend/parse_render.h"
#include "frontend/parsed_assertion.h"
#include "tests/checker/run_helper.h"
#include "tests/semantics/lower_support.h"

namespace {

using lower_test::LowerRun;
using lower_test::Take;

const std::string kCases = std::string(ORVO_TEST_DATA) + "/semantics/lower_cases";

// The stream state is not examined: a file that cannot be opened reads as empty text, with no
// error of its own.
std::string ReadText(const std::string &path) {
  std::ifstream in(path);
  std::stringstream buf;
  buf << in.rdbuf();
  return buf.str();
}


// Every NAME.c of lower_cases/ lowers to the pieces of NAME.golden.
TEST(StmtLowerCorpusTest, EveryBodyMatchesItsGolden) {
  std::vector<std::string> names = testrun::CaseNames(kCases, ".c");
  // Without this check an empty or misplaced case folder would let the test pass without comparing
  // anything.
  ASSERT_FALSE(names.empty());
  for (const std::string &name : names) {
    SCOPED_TRACE(name);
    // Each case gets its own run, so declarations of one file cannot reach the next.
    LowerRun run;
    std::string got = run.Run(ReadText(kCases + "/" + name + ".c"));
    EXPECT_EQ(got, ReadText(kCases + "/" + name + ".golden"));
  }
}

// Each name is copied to the heap, because the list is handed to an item that is later freed. An
// empty braced list gives a list without entries, which is not the same input as a null pointer.
StringList *Names(std::initializer_list<const char *> names) {
  StringList *list = StringListNew();
  for (const char *n : names) StringListAppend(xstrdup(n), list);
  return list;
}

// Keeps a null list apart from an empty one, so a test can tell "no selectors given" from "none
// listed".
std::string NamesText(const StringList *list) {
  return list == nullptr ? "<null>" : lower_test::Names(list);
}

// Walks the top-level pieces only; pieces nested in a loop's init list or step are not entered.
// The list itself must not be null.
std::vector<int32_t> Kinds(const PartialStmtList *list) {
  std::vector<int32_t> kinds;
  for (const PartialStmtListNode *n = list->head; n != nullptr; n = n->next) {
    kinds.push_back(n->stmt->kind);
  }
  return kinds;
}

ParsedExpr *Int(uint64_t v) { return ParsedExprIntLiteral(v, 0, 0, 0); }

// int a = 1, b; written by hand, with selectors the grammar never puts on a
// declaration, so that their move to the first piece shows.
TEST(StmtLowerTest, DeclarationSplitsAndOnlyTheFirstPieceTakesTheSelectors) {
  SymbolEnv env{};
  EnvInitBuiltin(&env);
  PartialProgram *item = PartialProgramDeclaration(
      0, ParsedTypeSpecBasic(PBT_INT),
      ParsedInitDeclaratorNew(ParsedDeclaratorIdent(xstrdup("a")), ParsedInitializerExpr(Int(1)),
                              ParsedInitDeclaratorNew(ParsedDeclaratorIdent(xstrdup("b")),
                                                      nullptr, nullptr)));
  item->spec_selectors = Names({"s"});
  item->branch_selectors = Names({"b1", "b2"});
  // The file name is set before the range and the lowering, since the locations of the pieces are
  // expected to carry it.
  SetCurrentFileName("t.c");
  PartialProgramSetRange(item, 4, 3, 4, 16);
  PartialStmtList *pieces = ParsedStmtToPartialStmts(item, &env);
  // The declarator a has an initializer and gives a declaration and an assignment; b has none and
  // gives a declaration alone, hence three pieces.
  EXPECT_EQ(Kinds(pieces), (std::vector<int32_t>{PS_LOCAL_DECL, PS_EXPR, PS_LOCAL_DECL}));
  // The selector lists were moved, not copied: the item's slots must be null, or freeing the item
  // and the pieces would release them twice.
  EXPECT_EQ(item->spec_selectors, nullptr);
  EXPECT_EQ(item->branch_selectors, nullptr);
  int index = 0;
  for (const PartialStmtListNode *n = pieces->head; n != nullptr; n = n->next, index++) {
    SCOPED_TRACE(index);
    EXPECT_EQ(NamesText(n->stmt->spec_selectors), index == 0 ? "s" : "<null>");
    EXPECT_EQ(NamesText(n->stmt->branch_selectors), index == 0 ? "b1 b2" : "<null>");
    // Asserted rather than expected, because the lines below dereference both locations.
    ASSERT_NE(n->stmt->start_loc, nullptr);
    ASSERT_NE(n->stmt->end_loc, nullptr);
    EXPECT_EQ(n->stmt->start_loc->line, 4);
    EXPECT_EQ(n->stmt->start_loc->column, 3);
    EXPECT_EQ(n->stmt->end_loc->column, 16);
    EXPECT_STREQ(n->stmt->start_loc->file, "t.c");
  }
  // The second piece is the assignment made from the initializer of a.
  const PartialStmt *assign = pieces->head->next->stmt;
  EXPECT_EQ(Take(ParsedCommandToString(assign->expr.command)), "a = 1");
  // The declaration pieces own their declarators and a specifier copy each.
  EXPECT_EQ(pieces->head->stmt->decls.list->decl->init, nullptr);
  EXPECT_NE(pieces->head->stmt->decls.list->decl->spec, item->declaration.spec);
  // The declarator chain stays with the item, but its declarator slots are emptied because the
  // pieces took them over.
  EXPECT_EQ(item->declaration.declarators->declarator, nullptr);
  EXPECT_EQ(item->declaration.declarators->next->declarator, nullptr);
  // Releasing both afterwards frees everything exactly once.
  PartialProgramFree(item);
  PartialStmtListFree(pieces);
  EnvFree(&env);
}

TEST(StmtLowerTest, ForWithoutPartsGetsTheLiteralOneAndAStepWithoutCommand) {
  PartialProgram *item = PartialProgramFor(nullptr, nullptr, nullptr);
  PartialStmtList *pieces = ParsedStmtToPartialStmts(item, nullptr);
  // The kind is asserted first, since the for_stmt fields read below are meaningful only for a
  // PS_FOR piece.
  ASSERT_EQ(Kinds(pieces), std::vector<int32_t>{PS_FOR});
  const PartialStmt *loop = pieces->head->stmt;
  EXPECT_TRUE(PartialStmtListIsEmpty(loop->for_stmt.init));
  const PartialStmt *cond_step = loop->for_stmt.cond_step;
  ASSERT_EQ(cond_step->kind, PS_FOR_COND_STEP);
  ASSERT_EQ(cond_step->cond_step.cond->kind, PE_INT_LIT);
  EXPECT_EQ(cond_step->cond_step.cond->int_lit.value, 1u);
  // A missing step is a PS_EXPR piece with a null command, not a null pointer, so code walking the
  // loop has to test the command.
  ASSERT_NE(cond_step->cond_step.step, nullptr);
  EXPECT_EQ(cond_step->cond_step.step->kind, PS_EXPR);
  EXPECT_EQ(cond_step->cond_step.step->expr.command, nullptr);
  PartialProgramFree(item);
  PartialStmtListFree(pieces);
}

// Without an environment a typedef name is not known to denote a struct, so
// a single expression becomes an assignment.
TEST(StmtLowerTest, WithoutAnEnvironmentATypedefNameIsNoRecord) {
  PartialProgram *item = PartialProgramDeclaration(
      0, ParsedTypeSpecTypedefName(xstrdup("T")),
      ParsedInitDeclaratorNew(ParsedDeclaratorIdent(xstrdup("x")),
                              ParsedInitializerExpr(ParsedExprVar(xstrdup("y"))), nullptr));
  PartialStmtList *pieces = ParsedStmtToPartialStmts(item, nullptr);
  EXPECT_EQ(Kinds(pieces), (std::vector<int32_t>{PS_LOCAL_DECL, PS_EXPR}));
  // The tail is the assignment, as the declaration comes before it.
  EXPECT_EQ(Take(ParsedCommandToString(pieces->tail->stmt->expr.command)), "x = y");
  PartialProgramFree(item);
  PartialStmtListFree(pieces);
}

TEST(StmtLowerTest, ContinueWithoutTransitionsStillGivesATransitionPiece) {
  PartialProgram *item = PartialProgramContinue(nullptr);
  PartialStmtList *pieces = ParsedStmtToPartialStmts(item, nullptr);
  // The transition piece comes ahead of the continue, and is made even when its transitions are
  // null.
  ASSERT_EQ(Kinds(pieces), (std::vector<int32_t>{PS_CASE_TRANSITION, PS_CONTINUE}));
  EXPECT_EQ(pieces->head->stmt->case_transition.transitions, nullptr);
  PartialProgramFree(item);
  PartialStmtListFree(pieces);
}

TEST(StmtLowerTest, ItemsWithoutPieces) {
  struct Case {
    const char *name;
    // Lambdas without captures convert to this plain function pointer, so each item is built
    // inside the loop and freed in the same round.
    PartialProgram *(*build)();
  };
  const Case cases[] = {
      {"ProofLine", [] { return PartialProgramProofLine(xstrdup("Proof. auto. Qed.")); }},
      {"Let",
       [] {
         return PartialProgramLet(xstrdup("p"), nullptr, nullptr, ParsedAssertionEmp());
       }},
      {"ProofTag", [] { return PartialProgramProofTag(ParsedProofTagEnd()); }},
      {"Directive", [] { return PartialProgramDirective(ParsedDirectiveEndPredicateDef()); }},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    PartialProgram *item = c.build();
    PartialStmtList *pieces = ParsedStmtToPartialStmts(item, nullptr);
    // No pieces means an empty list, not null; the caller still has to free it. The same holds for
    // a null item below.
    ASSERT_NE(pieces, nullptr);
    EXPECT_TRUE(PartialStmtListIsEmpty(pieces));
    PartialProgramFree(item);
    PartialStmtListFree(pieces);
  }
  PartialStmtList *none = ParsedStmtToPartialStmts(nullptr, nullptr);
  EXPECT_TRUE(PartialStmtListIsEmpty(none));
  PartialStmtListFree(none);
}

// Struct definitions in a body enter the body's scope: an outer tag of the
// same name is shadowed, and a second definition in the same scope is the
// redefinition error of the declarations.
TEST(StmtLowerTest, AggregateDefinitionsEnterTheInnermostScope) {
  LowerRun run;
  std::string got = run.Run(
      "struct S { int a; };\n"
      "void f(void) {\n"
      "  struct S { long b; };\n"
      "}\n");
  EXPECT_NE(got.find("  # struct S defined, fields b\n"), std::string::npos) << got;
  // The lookup takes the address of a scope pointer, so it gets a local copy and the environment's
  // own pointer is not exposed to change.
  EphemeralEnv *level = run.env.ephemeral;
  RecordInfo *outer = EnvLookupRecordTag("S", &level);
  ASSERT_NE(outer, nullptr);
  // After the run the tag S finds the file-scope struct with field a again, so the body's
  // definition with field b did not replace it.
  EXPECT_STREQ(outer->fields->name, "a");

  EXPECT_EXIT(LowerRun().Run("void f(void) {\n"
                             "  struct S { int a; };\n"
                             "  struct S { int b; };\n"
                             "}\n"),
              testing::ExitedWithCode(1),
              preproc_test::Literal("fatal error: Redefinition of type `struct S' in t.c:3:17"));
}

TEST(StmtLowerDeathTest, RefusedDeclarations) {
  struct Case {
    const char *name;
    const char *body;
    const char *message;
  };
  const char *kScalar = "Brace initializer of a scalar object is not supported";
  const char *kSeveral =
      "Defining a struct, union or enum in a declaration of several names inside a function is "
      "not supported";
  const Case cases[] = {
      {"ScalarBraces", "  int a = 1, b = {2};\n", kScalar},
      {"PointerToStruct", "  struct T { int a; } t;\n  struct T *p = {0};\n", kScalar},
      {"ScalarInForInit", "  for (int i = {0}; i < 1; i++) ;\n", kScalar},
      {"StructForTwoNames", "  struct S { int a; } x, y;\n", kSeveral},
      {"AnonymousTypedefTwice", "  typedef struct { int a; } T, *PT;\n", kSeveral},
      {"EnumForTwoNames", "  enum E { A } e1, e2;\n", kSeveral},
      {"UnionInForInit", "  for (union U { int a; } u, v; ; ) ;\n", kSeveral},
  };
  const char *kLocations[] = {"2:13", "3:12", "2:11", "2:25", "2:32", "2:19", "2:29"};
  int index = 0;
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    std::string text = std::string("void f(void) {\n") + c.body + "}\n";
    // The anchors stand outside Literal, so the message must be the whole error output, with
    // nothing before or after it. LowerRun is created inside the statement and so lives in the
    // child process.
    EXPECT_EXIT(LowerRun().Run(text), testing::ExitedWithCode(1),
                "^" + preproc_test::Literal(std::string("fatal error: ") + c.message + " in t.c:" +
                                            kLocations[index]) +
                    "\n$");
    index++;
  }
}

// ---- Invariant cases --------------------------------------------------------

ParsedAssertItem *Item(StringList *case_names, const char *var, int32_t plain,
                       StringList *by_names, ParsedAssertItem *next) {
  // The variable name is copied, while the lists and the next item are passed on as given.
  return ParsedAssertItemNew(case_names, ParsedAssertionVar(xstrdup(var)), plain, by_names, next);
}

// Renders a single case without following its next pointer; null names and lists get visible
// placeholders.
std::string CaseText(const InvCase *c) {
  std::string out = c->case_name != nullptr ? c->case_name : "<unnamed>";
  out += ": " + Take(ParsedAssertionToString(c->assertion));
  out += " plain " + std::to_string(c->plain);
  out += " by " + NamesText(c->by_names);
  out += " spec " + std::string(c->spec_name != nullptr ? c->spec_name : "<null>");
  out += " branch " + NamesText(c->branch_selectors);
  return out;
}

TEST(AssertItemsToInvCasesTest, CasesKeepTheItemsOrder) {
  // Items are built from last to first, since each one takes its successor as an argument.
  ParsedAssertItem *third = Item(Names({}), "R", 1, nullptr, nullptr);
  ParsedAssertItem *second = Item(nullptr, "Q", 0, Names({"l"}), third);
  ParsedAssertItem *first = Item(Names({"a", "b"}), "P", 1, nullptr, second);
  first->spec_name = xstrdup("spec1");
  first->branch_selectors = Names({"x"});
  // Item P has the names a and b and gives two cases, b before a; Q has a null name list and gives
  // one unnamed case; R has an empty list and gives none. So three items yield three cases.
  InvCase *cases = AssertItemsToInvCases(first);
  std::vector<std::string> got;
  for (const InvCase *c = cases; c != nullptr; c = c->next) got.push_back(CaseText(c));
  EXPECT_EQ(got, (std::vector<std::string>{
                     "b: P plain 1 by <null> spec spec1 branch x",
                     "a: P plain 1 by <null> spec spec1 branch x",
                     "<unnamed>: Q plain 0 by l spec <null> branch <null>",
                 }));
  // Without a selector list a case answers to every selection.
  EXPECT_EQ(InvCaseSelectorIndex(cases->next->next->case_name, cases->next->next->branch_selectors),
            1);
  // The cases hold copies: the items are released on their own.
  ParsedAssertItemListFree(first);
  // Reading the first case again after the items are gone shows that its texts and lists do not
  // point into them.
  EXPECT_EQ(CaseText(cases), "b: P plain 1 by <null> spec spec1 branch x");
  InvCaseListFree(cases);
  EXPECT_EQ(AssertItemsToInvCases(nullptr), nullptr);
}

}  // namespace
