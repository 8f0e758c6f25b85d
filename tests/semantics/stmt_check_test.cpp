// Statement-piece checks: pieces are built by hand from the items of parsed
// function bodies (the statement lowering is tested on its own), checked,
// and their executor forms printed with CexprPrint. The scope bookkeeping of
// incremental checking is driven with the builder states a body produces.
#include "semantics/stmt_check.h"

#include <gtest/gtest.h>

#include <functional>

#include <string>
#include <vector>

#include "SymExec/Trans/Cexpr.h"
#include "common/diag.h"
#include "common/list.h"
#include "common/memory.h"
#include "frontend/parse_render.h"
#include "frontend/partial_stmt.h"
#include "frontend/stmt_tree.h"
#include "semantics/env.h"
#include "semantics/stmt_lower.h"
#include "tests/common/printed.h"
#include "tests/semantics/semantic_support.h"
#include "tests/semantics/exec_text.h"
#include "tests/semantics/stmt_support.h"

namespace {

using stmt_test::BodyItems;
using stmt_test::TakeSlot;
using exec_text::ExecText;
using exec_text::Printed;

// Builder context codes as the incremental check reads them.
constexpr int32_t kFunc = 0;
// The context in force inside a plain nested block, after its opening brace.
constexpr int32_t kVirtual = 1;
constexpr int32_t kFor = 3;
constexpr int32_t kSwitch = 8;
constexpr int32_t kCase = 9;
constexpr int32_t kDefault = 10;
// The do body is over and its condition is still to come; an invariant met here is checked at
// once.
constexpr int32_t kDoWhileCond = 5;
// An invariant has been read and is held in the builder state until the loop after it arrives.
constexpr int32_t kInvPending = 7;

// Gives the piece the source range of the whole item and returns it, so that a constructor call
// can be wrapped in place. The parts of a for loop share the range of the loop.
PartialStmt *Located(PartialStmt *stmt, const PartialProgram *item) {
  PartialStmtSetLocations(stmt, item->start, item->end);
  return stmt;
}

// One type specifier serves several declarators, so it is copied for each declaration along with
// the declarator. The initializer is taken out of the item instead.
PartialDeclList *Decls(ParsedTypeSpec *spec, ParsedInitDeclarator *declarators) {
  std::vector<PartialDecl *> decls;
  for (ParsedInitDeclarator *d = declarators; d != nullptr; d = d->next) {
    decls.push_back(PartialDeclNewInit(ParsedTypeSpecCopy(spec),
                                       ParsedDeclaratorCopy(d->declarator), TakeSlot(&d->init)));
  }
  PartialDeclList *list = nullptr;
  // Cons puts a declaration in front, so walking backwards keeps the source order: for "x = 1, y =
  // x" y goes in first and x lands before it.
  for (auto it = decls.rbegin(); it != decls.rend(); ++it) list = PartialDeclListCons(*it, list);
  return list;
}

// The piece of one body item, its parts taken from the item.
PartialStmt *Piece(PartialProgram *item) {
  // Expressions are moved out of the item, not copied, so an item should be turned into a piece
  // once.
  switch (item->kind) {
    case PP_DECLARATION: {
      PartialDeclList *decls = Decls(item->declaration.spec, item->declaration.declarators);
      // Typedefs and variables arrive as the same item kind; the flag decides which piece is
      // built.
      return Located(
          item->declaration.is_typedef ? PartialStmtTypedef(decls) : PartialStmtLocalDecl(decls),
          item);
    }
    case PP_EXPR_STMT:
      return Located(PartialStmtExpr(TakeSlot(&item->command)), item);
    case PP_RETURN:
      return Located(PartialStmtReturn(TakeSlot(&item->ret.expr), nullptr), item);
    case PP_IF:
      return Located(PartialStmtIf(TakeSlot(&item->expr)), item);
    case PP_WHILE:
      return Located(PartialStmtWhile(TakeSlot(&item->expr)), item);
    case PP_SWITCH:
      return Located(PartialStmtSwitch(TakeSlot(&item->expr)), item);
    case PP_CASE:
      return Located(PartialStmtCase(TakeSlot(&item->expr)), item);
    case PP_BLOCK_BEGIN:
      return Located(PartialStmtBlockBegin(), item);
    case PP_EMPTY:
      return Located(PartialStmtEmpty(), item);
    case PP_BLOCK_END:
      return Located(PartialStmtBlockEnd(), item);
    case PP_FOR: {
      // The init part is a list of pieces: one declaration, one expression, or nothing when the
      // loop header leaves it out.
      PartialStmtList *init = PartialStmtListNew();
      ParsedForInit *fi = item->for_stmt.init;
      if (fi != nullptr && fi->kind == PFI_DECLARATION) {
        PartialStmt *decl = PartialStmtLocalDecl(Decls(fi->decl.spec, fi->decl.declarators));
        PartialStmtListAppend(Located(decl, item), init);
      } else if (fi != nullptr) {
        PartialStmtListAppend(Located(PartialStmtExpr(TakeSlot(&fi->command)), item), init);
      }
      // A missing step stays null, and the condition's slot may be empty too.
      PartialStmt *step = nullptr;
      if (item->for_stmt.step != nullptr) {
        step = Located(PartialStmtExpr(TakeSlot(&item->for_stmt.step)), item);
      }
      // Condition and step form a single piece, which the for piece then owns beside its init
      // list.
      PartialStmt *cond_step =
          Located(PartialStmtForCondStep(TakeSlot(&item->for_stmt.cond), step), item);
      return Located(PartialStmtFor(init, cond_step), item);
    }
    default:
      // Reports the unsupported kind as a test failure, since the null returned would not explain
      // itself.
      ADD_FAILURE() << "no piece for item kind " << item->kind;
      return nullptr;
  }
}

// Gives the bodies one operand of each needed type: a narrow unsigned char to be promoted, a
// pointer, a struct member, an enum to switch on, and a function to call.
const char *const kDecls =
    "enum E { RED, GREEN };\n"
    "struct S { int f; };\n"
    "int g; unsigned char uc; int *q; struct S s; enum E e;\n"
    "int add(int a, int b);\n";

// The body `stmt` of `int t(int n)`; the first item checked; its exec text.
std::string CheckedExec(const std::string &result, const std::string &stmt) {
  BodyItems b;
  b.Run(std::string(kDecls) + result + " t(int n) {\n" + stmt + "\n}\n");
  // Items are counted from the function body, so 0 is the first statement and not one of the
  // declarations before it.
  PartialStmt *piece = Piece(b.Item(0));
  CheckPartialStmt(piece, &b.env);
  EXPECT_EQ(piece->checked, 1);
  // Printed before the piece is freed and while the environment it was checked in is alive.
  std::string out = ExecText(piece, &b.env);
  PartialStmtFree(piece);
  return out;
}

// A statement in a function with the given result type, and the text of its executor form once
// checked.
struct ExecCase {
  const char *name;
  const char *result;
  const char *stmt;
  const char *exec;
};

// The narrow uc shows where conversions are inserted: a return converts to the result type, and if
// and switch promote it to int. The pointer condition q stays as it is, and so does uc as the
// target of a compound assignment.
const ExecCase kExecCases[] = {
    {"ReturnConverted", "int", "return uc;", "(int)uc"},
    {"ReturnParameter", "unsigned char", "return n;", "(U8)n"},
    {"VoidReturn", "void", "return;", "<none>"},
    {"If", "void", "if (q) ;", "q"},
    {"IfPromoted", "void", "if (uc) ;", "(int)uc"},
    {"While", "void", "while (n < 3) ;", "n < int3"},
    {"Switch", "void", "switch (uc) { }", "(int)uc"},
    {"Assign", "void", "g = n + 1;", "g op0 n + int1"},
    {"CompoundAssign", "void", "uc *= 2;", "uc op3 int2"},
    {"IncDec", "void", "q++;", "incdec op1 q"},
    {"Eval", "void", "add(n, s.f);", "eval add(n, s.f)"},
};

TEST(StmtCheckTest, ExecutorForms) {
  for (const ExecCase &c : kExecCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(CheckedExec(c.result, c.stmt), c.exec);
  }
}

TEST(StmtCheckTest, CaseLabelsOfTheSwitch) {
  BodyItems b;
  b.Run(std::string(kDecls) +
        "void t(int n) {\n switch (e) {\n case GREEN: ;\n }\n switch (n) {\n case -1: ;\n }\n}\n");
  // The switch takes its opening brace along: switch, case GREEN, ;, }, switch, case -1
  PartialStmt *enum_case = Piece(b.Item(1));
  // Counting from the list above, the label of the second switch is item 5.
  PartialStmt *negative = Piece(b.Item(5));
  CheckPartialStmt(enum_case, &b.env);
  CheckPartialStmt(negative, &b.env);
  // GREEN is the second enumerator, so its label becomes the constant 1. The label -1 keeps its
  // negation around the constant.
  EXPECT_EQ(ExecText(enum_case, &b.env), "int1");
  EXPECT_EQ(ExecText(negative, &b.env), "-int1");
  PartialStmtFree(enum_case);
  PartialStmtFree(negative);
}

// ---- Errors ---------------------------------------------------------------------------

struct FatalCase {
  const char *name;
  const char *text;  // declarations and one function; its first item is checked
  const char *message;
};

// Some rows fix an order of checks as well as a text. In IndexCheckedBeforeValue both y and z are
// undeclared, and the message naming y shows that the designator's index is checked before the
// value.
const FatalCase kFatalCases[] = {
    {"ReturnWithoutValue", "int t(void) {\n return;\n}\n",
     "Non-void function returns without a value\nFunction return type: int32\n"},
    {"VoidReturnsValue", "void t(void) {\n return 1 + 2;\n}\n",
     "Void function returns a value\nReturned expression: (1 + 2)\nFunction return type: void\n"},
    {"IncompatibleReturn", "int *t(void) {\n return 1.5;\n}\n",
     "Returning from a function with incompatible result type\nFunction return type: int32 *\n"
     "Returned expression type: double\n"},
    {"StaticLocal", "void t(void) {\n static int x = 0;\n}\n",
     "Declaring variable with global storage in function is not supported yet"},
    {"ExternLocal", "void t(void) {\n extern int x;\n}\n",
     "Declaring variable with global storage in function is not supported yet"},
    {"ScalarCondition", "struct S { int f; } s;\nvoid t(void) {\n if (s) ;\n}\n",
     "Statement requires controlling expression of scalar type\n"
     "Controlling expression: s\nControlling expression type: struct S\n"},
    {"IndexCheckedBeforeValue", "void t(void) {\n int a[4] = { [y] = z };\n}\n",
     "Use of undeclared identifier `y'\n"
     "Identifier `y' was used in C code before any visible declaration.\n"
     "Declare a local variable, parameter, global variable, function, or enumerator named `y' "
     "before this expression.\n"},
    {"IndexIsAConstantContext", "void t(int i) {\n int a[4] = { [i++] = 1 };\n}\n",
     "Increment/decrement is not allowed in a constant expression"},
    {"InitializerListElements", "void t(int i) {\n int a[2] = { i++, i };\n}\n",
     "Initializer list elements are evaluated in an unspecified order; an update in one "
     "element conflicts with an access to a possibly shared object in another\n"
     "Conflicting accesses: i and i\n"},
    {"UnsequencedCommand", "void t(int x) {\n x = x++;\n}\n",
     "Unsequenced accesses to a possibly shared object include an update\n"
     "Conflicting accesses: x and x\n"},
    {"UnsequencedExpression", "int add(int a, int b);\nvoid t(int x) {\n add(x++, x);\n}\n",
     "Unsequenced accesses to a possibly shared object include an update\n"
     "Conflicting accesses: x and x\n"},
};

TEST(StmtCheckDeathTest, FatalChecks) {
  for (const FatalCase &c : kFatalCases) {
    SCOPED_TRACE(c.name);
    // Parsing and checking both run inside the callback, so the process that ends is the child and
    // the loop goes on to the next row.
    std::string got = sem_test::FatalOf([&] {
      BodyItems b;
      b.Run(c.text);
      CheckPartialStmt(sem_test::Kept(Piece(b.Item(0))), &b.env);
    });
    EXPECT_EQ(got, c.message);
  }
}

TEST(StmtCheckDeathTest, VoidReturnIsReportedAtTheExpression) {
  std::string at = sem_test::FatalLocation([] {
    BodyItems b;
    b.Run("void t(void) {\n  return   7;\n}\n");
    CheckPartialStmt(sem_test::Kept(Piece(b.Item(0))), &b.env);
  });
  // Lines count from 1 and columns from 0: in "  return   7;" the value 7 has 11 characters before
  // it, while the return keyword would have given column 2.
  EXPECT_EQ(at, "t.c:2:11");
}

// Checking has to enter the variable and type both parts of a designated element, the index in
// brackets and the value after it.
TEST(StmtCheckTest, DesignatedIndexThenValue) {
  BodyItems b;
  b.Run("void t(int x) {\n int a[4] = { [2] = x };\n}\n");
  PartialStmt *piece = Piece(b.Item(0));
  CheckPartialStmt(piece, &b.env);
  PartialDecl *decl = piece->decls.list->decl;
  ASSERT_NE(decl->var, nullptr);
  EXPECT_STREQ(decl->var->name, "a");
  ParsedInitItem *item = decl->init->items;
  // Asserted first because the designators read below belong to this kind of item.
  ASSERT_EQ(item->kind, PII_DESIGNATED);
  EXPECT_NE(item->designators->index->type, nullptr);  // 2 was checked
  EXPECT_NE(item->init->expr->type, nullptr);          // and x
  EXPECT_EQ(sem_test::TypeText(item->init->expr->type), "int32");
  PartialStmtFree(piece);
}

// ---- Checked once -----------------------------------------------------------------

TEST(StmtCheckTest, CheckedPiecesAreNotCheckedAgain) {
  // The second statement names something undeclared, so checking it for real would end the test.
  BodyItems b;
  b.Run("void t(void) {\n int v = 1;\n undeclared;\n}\n");
  PartialStmt *decl = Piece(b.Item(0));
  CheckPartialStmt(decl, &b.env);
  // A second declaration of v in the same scope would be a redefinition.
  CheckPartialStmt(decl, &b.env);
  EXPECT_EQ(decl->checked, 1);
  PartialStmt *expr = Piece(b.Item(1));
  // Set by hand to pretend that an earlier check was done.
  expr->checked = 1;
  CheckPartialStmt(expr, &b.env);  // the undeclared name is never looked at
  // The executor form is filled in by the check, so null shows that the check was skipped.
  EXPECT_EQ(expr->expr.exec, nullptr);
  CheckPartialStmt(nullptr, &b.env);
  PartialStmtFree(expr);
  PartialStmtFree(decl);
}

TEST(StmtCheckDeathTest, DeclaringTwiceIsARedefinition) {
  // The counterpart of the test above: without the flag the second check fails.
  std::string got = sem_test::FatalOf([] {
    BodyItems b;
    b.Run("void t(void) {\n int v = 1;\n}\n");
    PartialStmt *decl = sem_test::Kept(Piece(b.Item(0)));
    CheckPartialStmt(decl, &b.env);
    // Clearing the flag makes the second call do the work again while v is still bound in the same
    // scope.
    decl->checked = 0;
    CheckPartialStmt(decl, &b.env);
  });
  EXPECT_EQ(got.substr(0, got.find('\n')), "Redefinition of program var `v'");
}

TEST(StmtCheckTest, ListsAndDeclarations) {
  BodyItems b;
  b.Run(
      "void t(void) {\n typedef unsigned char byte;\n int x = 1, y = x;\n byte z = 2;\n"
      " y += z;\n}\n");
  PartialStmtList *list = PartialStmtListNew();
  // The pieces are collected without being checked, so CheckStmtList alone must bring names into
  // scope in order: byte before z, and x, y and z before the last statement.
  for (size_t i = 0; i < 4; i++) PartialStmtListAppend(Piece(b.Item(i)), list);
  CheckStmtList(list, &b.env);
  PartialStmtListNode *n = list->head;
  ASSERT_NE(n->stmt->decls.list->decl->alias, nullptr);
  // A typedef fills the alias and leaves var null; the variable declarations after it fill var.
  EXPECT_EQ(n->stmt->decls.list->decl->var, nullptr);
  n = n->next;
  EXPECT_STREQ(n->stmt->decls.list->decl->var->name, "x");
  EXPECT_STREQ(n->stmt->decls.list->next->decl->var->name, "y");
  EXPECT_EQ(sem_test::TypeText(n->stmt->decls.list->next->decl->init->expr->type), "int32");
  // Skips the declaration of z and lands on the compound assignment.
  n = n->next->next;
  // The type byte is an unsigned char, so z is converted to int before it is added to y.
  EXPECT_EQ(ExecText(n->stmt, &b.env), "y op1 (int)z");
  for (n = list->head; n != nullptr; n = n->next) EXPECT_EQ(n->stmt->checked, 1);
  // The variable keeps the alias as its type instead of the unsigned char behind it.
  EXPECT_EQ(sem_test::TypeText(EnvLookupProgVar("z", &b.env)->ctype), "byte");
  // Frees the pieces as well, since the list took them over when they were appended.
  PartialStmtListFree(list);
  CheckStmtList(nullptr, &b.env);
}

TEST(StmtCheckTest, ForPiecesAndStringInit) {
  BodyItems b;
  b.Run("void t(void) {\n for (int k = 0; k < 3; k++) ;\n}\n");
  PartialStmt *loop = Piece(b.Item(0));
  // One call must reach the nested pieces too: the init list, the condition and the step. The init
  // goes first, because the condition and the step use the k it declares.
  CheckPartialStmt(loop, &b.env);
  PartialStmt *cond_step = loop->for_stmt.cond_step;
  EXPECT_EQ(ExecText(cond_step, &b.env), "k < int3");
  EXPECT_EQ(ExecText(cond_step->cond_step.step, &b.env), "incdec op1 k");
  EXPECT_EQ(loop->for_stmt.init->head->stmt->checked, 1);
  EXPECT_EQ(cond_step->checked, 1);
  PartialStmtFree(loop);

  // Built by hand, with strings on the heap because the piece and its expression take them over.
  PartialStmt *string_init =
      PartialStmtStringInit(xstrdup("s"), ParsedExprStringLiteral(xstrdup("ab")));
  CheckPartialStmt(string_init, &b.env);
  EXPECT_NE(string_init->string_init.init->type, nullptr);
  PartialStmtFree(string_init);

  // The form of a loop header with neither condition nor step: the piece still counts as checked,
  // but it has no executor form.
  PartialStmt *no_cond = PartialStmtForCondStep(nullptr, nullptr);
  CheckPartialStmt(no_cond, &b.env);
  EXPECT_EQ(no_cond->cond_step.exec, nullptr);
  EXPECT_EQ(no_cond->checked, 1);
  PartialStmtFree(no_cond);
}

// ---- Annotations and inline assembly --------------------------------------------

StringList *Names(std::initializer_list<const char *> names) {
  // The names are duplicated, so the list owns its strings and can be freed as a whole.
  StringList *list = StringListNew();
  for (const char *n : names) StringListAppend(xstrdup(n), list);
  return list;
}

// These kinds have nothing to look up or to type, so the check marks them and returns. Null name
// lists and an invariant without an assertion are part of the rows.
TEST(StmtCheckTest, AnnotationsThatNeedNoCheckPass) {
  BodyItems b;
  b.Run("void t(void) {\n}\n");
  std::vector<PartialStmt *> pieces = {
      PartialStmtDoStrategy(xstrdup("s"), nullptr),
      PartialStmtBranchClear(nullptr),
      PartialStmtBranchClear(Names({"a"})),
      PartialStmtCaseTransition(nullptr),
      PartialStmtPrintBreakpoint(),
      PartialStmtInv(nullptr, nullptr),
      PartialStmtEmpty(),
      PartialStmtBreak(),
      PartialStmtElse(0),
  };
  for (PartialStmt *p : pieces) {
    CheckPartialStmt(p, &b.env);
    // The kind is printed on failure because the rows of this table have no names.
    EXPECT_EQ(p->checked, 1) << "kind " << p->kind;
    PartialStmtFree(p);
  }
}

// The piece comes from a function rather than a value, so that it is built inside the child
// process.
struct StandInCase {
  const char *name;
  PartialStmt *(*build)();
  const char *message;
};

const StandInCase kStandInCases[] = {
    // The asm analysis is reached, and refuses the default data model.
    {"AsmUnderArch32", [] { return PartialStmtAsm(nullptr); },
     "Inline assembly profile requires --arch 64 --endian little"},
};

// The environment is set up with default options, which is what makes the inline assembly check
// refuse.
TEST(StmtCheckDeathTest, LaterStagesStopByName) {
  for (const StandInCase &c : kStandInCases) {
    SCOPED_TRACE(c.name);
    std::string got = sem_test::FatalOf([&] {
      BodyItems b;
      b.Run("void t(void) {\n}\n");
      CheckPartialStmt(sem_test::Kept(c.build()), &b.env);
    });
    EXPECT_EQ(got, c.message);
  }
}

// ---- Names ----------------------------------------------------------------------------

TEST(StmtCheckTest, NameFilter) {
  // A null list and an empty list mean opposite things: null lets through any name, even a null
  // one, while an empty list lets through nothing. A list with entries accepts exact matches and
  // refuses a null name.
  StringList *ab = Names({"a", "b"});
  StringList *none = StringListNew();
  struct Row {
    const StringList *names;
    const char *name;
    bool accepted;
  } rows[] = {
      {nullptr, "a", true}, {nullptr, nullptr, true}, {ab, "b", true},
      {ab, "c", false},     {ab, nullptr, false},     {none, "a", false},
  };
  for (const Row &r : rows) {
    SCOPED_TRACE(r.name != nullptr ? r.name : "<null>");
    EXPECT_EQ(NameFilterAccepts(r.names, r.name), r.accepted);
  }
  StringListFree(ab);
  StringListFree(none);
}

// ---- Incremental scopes --------------------------------------------------------------

TEST(StmtCheckTest, ScopeOpeningContexts) {
  // function, virtual block, while, for, do-while, switch, case, default, if-then, if-else
  for (int32_t kind = 0; kind <= 14; kind++) {
    // Ten of the fifteen kinds open a scope. The do-while condition (5) and the pending invariant
    // (7) are among the others: they mark a point between statements and hold no names.
    bool opens = kind <= 4 || (kind >= 8 && kind <= 11) || kind == 13;
    EXPECT_EQ(ControlKindOpensScope(kind), opens) << "kind " << kind;
  }
}

// Feeds pieces through the incremental steps with the builder states a
// body produces: the target depth before linking and after it.
class Incremental {
 public:
  // The body is borrowed, so it must outlive this object.
  explicit Incremental(BodyItems *body) : body_(body) {}
  ~Incremental() {
    for (PartialStmt *p : pieces_) PartialStmtFree(p);
  }
  // Prepare brings the scopes to the depth the builder had before linking and checks the piece;
  // the sync then plays the part of linking and moves to the new depth. An opening brace in the
  // function body goes from depth 1 to 2.
  PartialStmt *Step(size_t item, int32_t target, int32_t top, int32_t target_after) {
    PartialStmt *piece = Piece(body_->Item(item));
    // Stored before the check, so the destructor frees it with the others.
    pieces_.push_back(piece);
    // The state points at scope_count, so Prepare can change the depth itself. The final null says
    // that no invariant is waiting.
    StmtBuilderState state{&scope_count, target, top, nullptr};
    CheckStmtIncrementalPrepare(&state, piece, &body_->env);
    StmtScopesSync(&scope_count, target_after, &body_->env);
    return piece;
  }
  bool Visible(const char *name) { return EnvLookupProgVar(name, &body_->env) != nullptr; }

  // Starts at 1 for the function's own level, which is already entered when the body has been
  // parsed.
  int32_t scope_count = 1;

 private:
  BodyItems *body_;
  std::vector<PartialStmt *> pieces_;
};

TEST(StmtCheckTest, BlockNamesEndWithTheBlock) {
  BodyItems b;
  b.Run("void t(void) {\n {\n int v = 1;\n v++;\n }\n}\n");
  Incremental run(&b);
  run.Step(0, 1, kFunc, 2);  // {
  EXPECT_EQ(run.scope_count, 2);
  run.Step(1, 2, kVirtual, 2);  // int v = 1;
  EXPECT_TRUE(run.Visible("v"));
  run.Step(2, 2, kVirtual, 2);  // v++;
  // The brace is still checked inside the block, at depth 2; the move to depth 1 after it is what
  // ends v.
  run.Step(3, 2, kVirtual, 1);  // }
  EXPECT_EQ(run.scope_count, 1);
  EXPECT_FALSE(run.Visible("v"));
}

TEST(StmtCheckTest, ForVariableEndsWithTheLoop) {
  BodyItems b;
  b.Run("void t(void) {\n for (int k = 0; k < 3; k++) {\n k;\n }\n}\n");
  Incremental run(&b);
  // The for pushes a scope of its own, then the builder's virtual block and
  // loop contexts make the depth 3.
  PartialStmt *loop = run.Step(0, 1, kFunc, 3);
  EXPECT_EQ(loop->checked, 1);
  EXPECT_EQ(ExecText(loop->for_stmt.cond_step, &b.env), "k < int3");
  EXPECT_EQ(run.scope_count, 3);
  EXPECT_TRUE(run.Visible("k"));
  // The loop's scopes exist already, so the body's opening brace adds no depth.
  run.Step(1, 3, kFor, 3);  // { opens the loop body
  run.Step(2, 3, kFor, 3);  // k;
  // Two levels go at once, from 3 to 1, and k ends together with the loop body.
  run.Step(3, 3, kFor, 1);  // } ends the loop and its scope
  EXPECT_EQ(run.scope_count, 1);
  EXPECT_FALSE(run.Visible("k"));
}

TEST(StmtCheckTest, PendingInvariantIsCheckedWithItsLoop) {
  BodyItems b;
  b.Run("void t(int n) {\n while (n) ;\n}\n");
  // No Incremental here: the test must look at the flags between the steps and pass in a pending
  // invariant, which Step does not do.
  PartialStmt *loop = Piece(b.Item(0));
  PartialStmt *inv = PartialStmtInv(nullptr, nullptr);
  int32_t count = 1;
  // An invariant waits for its loop...
  StmtBuilderState before{&count, 1, kFunc, nullptr};
  CheckStmtIncrementalPrepare(&before, inv, &b.env);
  EXPECT_EQ(inv->checked, 0);
  // ...and is checked with it; after a do body it is checked at once.
  StmtBuilderState pending{&count, 1, kInvPending, inv};
  CheckStmtIncrementalPrepare(&pending, loop, &b.env);
  // The waiting invariant is reached through the state, although the call was given the loop
  // alone.
  EXPECT_EQ(inv->checked, 1);
  EXPECT_EQ(loop->checked, 1);
  PartialStmt *do_inv = PartialStmtInv(nullptr, nullptr);
  StmtBuilderState do_cond{&count, 1, kDoWhileCond, nullptr};
  CheckStmtIncrementalPrepare(&do_cond, do_inv, &b.env);
  EXPECT_EQ(do_inv->checked, 1);
  PartialStmtFree(do_inv);
  PartialStmtFree(inv);
  PartialStmtFree(loop);
}

TEST(StmtCheckTest, CaseBlocksEndAtTheNextLabel) {
  BodyItems b;
  b.Run("void t(int n) {\n switch (n) {\n case 1: ;\n case 2: ;\n }\n}\n");
  Incremental run(&b);
  // The switch takes its opening brace along.
  run.Step(0, 1, kFunc, 2);    // switch (n) {
  run.Step(1, 2, kSwitch, 3);  // case 1: its block is a scope
  EXPECT_EQ(run.scope_count, 3);
  run.Step(2, 3, kCase, 3);  // ;
  // The next label leaves the previous case's scope before the builder
  // opens the new one.
  int32_t count = run.scope_count;
  // Built outside Step, because the depth has to be read after Prepare and before the builder's
  // new scope is opened.
  PartialStmt *next = Piece(b.Item(3));
  StmtBuilderState state{&count, 3, kCase, nullptr};
  CheckStmtIncrementalPrepare(&state, next, &b.env);
  // From 3 to 2: the scope of case 1 is gone and the scope of the switch remains.
  EXPECT_EQ(count, 2);
  EXPECT_EQ(ExecText(next, &b.env), "int2");
  PartialStmt *fallback = PartialStmtDefault();
  StmtBuilderState under_default{&count, 3, kDefault, nullptr};
  // Opens a scope again, as linking the label would have done, so that the default label below has
  // a block to leave.
  StmtScopesSync(&count, 3, &b.env);
  CheckStmtIncrementalPrepare(&under_default, fallback, &b.env);
  EXPECT_EQ(count, 2);
  // Directly under the switch nothing is left.
  StmtBuilderState under_switch{&count, 2, kSwitch, nullptr};
  PartialStmt *first_default = PartialStmtDefault();
  CheckStmtIncrementalPrepare(&under_switch, first_default, &b.env);
  // The first label under a switch has no earlier block to leave, so the depth does not change.
  EXPECT_EQ(count, 2);
  // The scopes were moved through the local count, so run gets the depth that now holds.
  run.scope_count = count;
  PartialStmtFree(first_default);
  PartialStmtFree(fallback);
  PartialStmtFree(next);
}

// The depth counter and the environment's scopes must agree. A count of 2 over a single scope asks
// for one exit too many and is fatal, as is an incremental check without a builder.
TEST(StmtCheckDeathTest, IncrementalRefusals) {
  EXPECT_EQ(sem_test::FatalOf([] {
              BodyItems b;
              b.Run("void t(void) {\n}\n");
              int32_t count = 2;  // the level has one scope only
              StmtScopesSync(&count, 1, &b.env);
            }),
            "semantic scope stack underflow.");
  EXPECT_EQ(sem_test::FatalOf([] {
              BodyItems b;
              b.Run("void t(void) {\n}\n");
              CheckStmtIncremental(nullptr, sem_test::Kept(PartialStmtEmpty()), &b.env);
            }),
            "invalid incremental semantic input.");
}

// Every item of a body through the builder: the tree it builds, whether the
// closing brace completed it, and the scope depth left.
struct BuiltBody {
  // Taken as text, so it outlives the tree, which is freed before the result is returned.
  std::string tree;
  bool completed = false;
  int32_t scope_count = 0;
};

BuiltBody BuildBody(BodyItems *b, const std::function<void(size_t)> &after_item = nullptr) {
  // The builder keeps the address of this pointer and stores the tree through it.
  PSTreeNode *root = nullptr;
  ASTBuilder *builder = ASTBuilderNew(&root);
  BuiltBody built;
  // Goes through to the closing brace of the function, which is the item that completes the tree.
  for (size_t i = 0; i < b->Count(); i++) {
    PartialStmtList *pieces = ParsedStmtToPartialStmts(b->Item(i), &b->env);
    // An item may lower to no list at all, and then nothing is fed to the builder.
    for (PartialStmtListNode *cell = pieces != nullptr ? pieces->head : nullptr; cell != nullptr;
         cell = cell->next) {
      // The piece is handed to the builder and its slot emptied, so freeing the list does not
      // touch it. The flag is overwritten for each piece, and what remains is the answer to the
      // last one.
      built.completed = CheckStmtIncremental(builder, TakeSlot(&cell->stmt), &b->env) == 1;
    }
    PartialStmtListFree(pieces);
    // Called once the item's pieces are linked, so the callback sees the scopes the item leaves
    // behind.
    if (after_item) after_item(i);
  }
  // Read while the builder still exists.
  built.scope_count = builder->scope_count;
  char *text = PSTreeToString(root);
  built.tree = text;
  free(text);
  // The builder and the tree are released separately: freeing the builder does not free root.
  ASTBuilderFree(builder);
  PSTreeNodeFree(root);
  return built;
}

TEST(StmtCheckTest, IncrementalChecksLinkAndKeepScopesInStep) {
  BodyItems b;
  // Eight items: opening brace, declaration, increment, closing brace, while, decrement, return,
  // and the brace of the function.
  b.Run("int t(int n) {\n {\n int v = n;\n v++;\n }\n while (n)\n n--;\n return n;\n}\n");
  std::vector<bool> visible;
  // One entry is recorded after each item, so the vector's index is the item's index.
  BuiltBody built = BuildBody(&b, [&](size_t) { visible.push_back(EnvLookupProgVar("v", &b.env) != nullptr); });
  EXPECT_TRUE(built.completed);
  // The block and the loop have both been left, and the function's own level remains.
  EXPECT_EQ(built.scope_count, 1);
  // v lives from its declaration to the closing brace of its block.
  EXPECT_EQ(visible, (std::vector<bool>{false, true, true, false, false, false, false, false}));
  EXPECT_NE(built.tree.find("while"), std::string::npos) << built.tree;
  EXPECT_NE(built.tree.find("return"), std::string::npos) << built.tree;
}

TEST(StmtCheckDeathTest, IncrementalChecksStopAtTheFirstBadPiece) {
  // The inner block declares v and closes before the last use, so the error shows that the closing
  // brace had already dropped the name when the next piece was checked.
  EXPECT_EQ(sem_test::FatalOf([] {
              BodyItems b;
              b.Run("void t(void) {\n {\n int v;\n }\n v;\n}\n");
              BuildBody(&b);
            }),
            "Use of undeclared identifier `v'\nIdentifier `v' was used in C code before any visible "
            "declaration.\nDeclare a local variable, parameter, global variable, function, or enumerator "
            "named `v' before this expression.\n");
}

}  // namespace
