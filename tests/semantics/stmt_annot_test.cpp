// Annotation statements and assertion items of function bodies checked per
// specification: bodies are parsed with the real parser, their items lowered
// into statement pieces and checked one by one with the function's level
// entered.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/list.h"
#include "frontend/parse_render.h"
#include "frontend/partial_stmt.h"
#include "semantics/env.h"
#include "semantics/func_specs.h"
#include "semantics/renaming.h"
#include "semantics/stmt_check.h"
#include "semantics/stmt_lower.h"
#include "semantics/which_implies.h"
#include "tests/semantics/semantic_support.h"
#include "tests/semantics/stmt_support.h"

namespace {

using stmt_test::BodyItems;

// Two specifications with a With variable each, then the body text.
const char *const kTwoSpecs =
    "int f(int a)\n"
    "  /*@ sa\n"
    "      With x\n"
    "      Require a == x\n"
    "      Ensure __return == x */\n"
    "  /*@ sb\n"
    "      With y\n"
    "      Require a == y\n"
    "      Ensure __return == y */\n"
    "{\n";

// With a single specification, its With variable x can be used in an annotation that has no "$"
// list.
const char *const kOneSpec =
    "int f(int a)\n"
    "  /*@ s\n"
    "      With x\n"
    "      Require a == x\n"
    "      Ensure __return == x */\n"
    "{\n";

// Without specifications an annotation is checked once in the function's own scope, and its result
// stays on the written piece instead of on copies.
const char *const kNoSpecs = "int f(int a) {\n";

// The body pieces, each lowered from its item and checked in order.
class CheckedBody {
 public:
  // Parses the whole function, then lowers and checks one item before lowering the next, so that a
  // Given is already bound when a later annotation names it.
  CheckedBody(const char *head, const std::string &body) {
    items_.Run(std::string(head) + body + "\n}\n");
    // The last item is the function's closing brace and is left out. The sum on the left keeps a
    // count of zero from wrapping below zero.
    for (size_t i = 0; i + 1 < items_.Count(); i++) {
      PartialStmtList *list = ParsedStmtToPartialStmts(items_.Item(i), &items_.env);
      for (PartialStmtListNode *n = list->head; n != nullptr; n = n->next) {
        CheckPartialStmt(n->stmt, &items_.env);
        pieces_.push_back(n->stmt);
        // The piece now belongs to pieces_; the cleared slot keeps the list's release from freeing
        // it too.
        n->stmt = nullptr;
      }
      PartialStmtListFree(list);
    }
  }
  // Runs before the members are destroyed, so the pieces are freed while the environment they were
  // checked in still exists.
  ~CheckedBody() {
    for (PartialStmt *p : pieces_) PartialStmtFree(p);
  }
  // A copy would hold the same piece pointers and free them a second time.
  CheckedBody(const CheckedBody &) = delete;
  CheckedBody &operator=(const CheckedBody &) = delete;

  // Counts lowered pieces, not body items, and throws when there is no such piece. The piece stays
  // owned by the body.
  PartialStmt *Piece(size_t i) { return pieces_.at(i); }
  SymbolEnv *Env() { return &items_.env; }

 private:
  BodyItems items_;
  std::vector<PartialStmt *> pieces_;
};

// Invariants and assertions keep their items in different fields, so the statement must be one of
// these two kinds.
const ParsedAssertItem *ItemsOf(const PartialStmt *stmt) {
  return stmt->kind == PS_INV ? stmt->inv.items : stmt->assert_stmt.items;
}

// A null list has length 0, which is also how a Given that declared nothing reads.
int IdListLength(const IdList *list) {
  int n = 0;
  for (; list != nullptr; list = list->next) n++;
  return n;
}

// The "-" marks an entry without a specification name, which keeps it distinct from the empty text
// of a statement that has no copies.
std::string Or(const char *s) { return s != nullptr ? s : "-"; }

// "spec:case" per item, or per per-specification copy; " " between.
std::string SpecsOf(const PartialStmt *stmt) {
  std::string out;
  auto add = [&](const std::string &s) { out += (out.empty() ? "" : " ") + s; };
  // Invariants and assertions are multiplied inside their item list, the other kinds as whole
  // statements on spec_copies. Two cases p and q under sa and sb read "sa:p sb:p sa:q sb:q": the
  // copies of one case stay side by side.
  if (stmt->kind == PS_INV || stmt->kind == PS_ASSERT) {
    for (const ParsedAssertItem *i = ItemsOf(stmt); i != nullptr; i = i->next) {
      // Just the first case name is shown; an item without one prints its specification alone.
      std::string name = i->case_names != nullptr && i->case_names->head != nullptr
                             ? std::string(":") + i->case_names->head->str
                             : "";
      add(Or(i->spec_name) + name);
    }
    return out;
  }
  for (const PartialStmt *c = stmt->spec_copies; c != nullptr; c = c->next) {
    // A copy has to be checked itself and keep the kind of its original. The expectations do not
    // end the walk, so the names are still collected after a mismatch.
    EXPECT_EQ(c->checked, 1);
    EXPECT_EQ(c->kind, stmt->kind);
    add(Or(c->spec_name));
  }
  return out;
}

// One annotation under one function head, with the text SpecsOf must give for it.
struct SpecCase {
  const char *name;
  const char *head;
  const char *stmt;
  const char *specs;  // of the first piece
};

// The last rows tell two results apart: without specifications an assertion still has its one
// item, printed "-" even when a "$" list is written, while which-implies and Given have no copies
// and print as empty text.
const SpecCase kSpecCases[] = {
    {"AssertionForEverySpec", kTwoSpecs, "/*@ Assert a == a */", "sa sb"},
    {"AssertionWithTheFirstWith", kTwoSpecs, "/*@ Assert a == x $ (sa) */", "sa"},
    {"AssertionWithTheSecondWith", kTwoSpecs, "/*@ Assert a == y $ (sb) */", "sb"},
    {"AssertionWithAlias", kTwoSpecs, "/*@ Assert a == y_sb $ (sb) */", "sb"},
    {"CasesStayTogether", kTwoSpecs, "/*@ p: a > 0; q: a <= 0 */", "sa:p sb:p sa:q sb:q"},
    {"SelectedCases", kTwoSpecs, "/*@ p: a == a; $ (sb) q: a == y */", "sa:p sb:p sb:q"},
    {"WhichImpliesPerSpec", kTwoSpecs, "/*@ a > 0 which implies a >= 1 */", "sa sb"},
    {"GivenSelected", kTwoSpecs, "//@ Given z $ (sb)", "sb"},
    {"DoStrategy", kTwoSpecs, "/*@ do s */", "sa sb"},
    {"BranchName", kTwoSpecs, "/*@ Branch name p : a >= 0; q */", "sa sb"},
    {"BranchClearSelected", kTwoSpecs, "/*@ Branch clear r $ (sb) */", "sb"},
    {"BranchJoin", kTwoSpecs, "/*@ Branch join p q into r with Assert a >= 0 */", "sa sb"},
    {"BranchClear", kTwoSpecs, "/*@ Branch clear r */", "sa sb"},
    {"Destruct", kTwoSpecs, "/*@ Destruct with p : a > 0; q : a <= 0 */", "sa sb"},
    {"DestructSelected", kTwoSpecs, "/*@ Destruct $ (sa) d with p : a == x */", "sa"},
    {"OneSpecAssertion", kOneSpec, "/*@ Assert a == x */", "s"},
    {"OneSpecCases", kOneSpec, "/*@ p: a > 0; q: a == x */", "s:p s:q"},
    {"OneSpecSelected", kOneSpec, "/*@ Assert a == x $ (s) */", "s"},
    {"NoSpecsAssertion", kNoSpecs, "/*@ Assert a == a */", "-"},
    {"NoSpecsSelectorIgnored", kNoSpecs, "/*@ Assert a == a $ (s) */", "-"},
    {"NoSpecsWhichImplies", kNoSpecs, "/*@ a > 0 which implies a >= 1 */", ""},
    {"NoSpecsGiven", kNoSpecs, "//@ Given z", ""},
};

TEST(StmtAnnotTest, OneCheckPerSelectedSpecification) {
  // A new body for each row keeps the names bound by one annotation out of the next row.
  for (const SpecCase &c : kSpecCases) {
    SCOPED_TRACE(c.name);
    CheckedBody body(c.head, c.stmt);
    EXPECT_EQ(body.Piece(0)->checked, 1);
    EXPECT_EQ(SpecsOf(body.Piece(0)), c.specs);
  }
}

// The unselected invariant becomes two items, one per specification. They share the plain form by
// pointer but hold separate checked assertions that print alike.
TEST(StmtAnnotTest, EveryItemHoldsItsOwnCheckedCopy) {
  CheckedBody body(kTwoSpecs, "/*@ Inv a >= 0 */");
  const ParsedAssertItem *first = body.Piece(0)->inv.items;
  ASSERT_NE(first->next, nullptr);
  const ParsedAssertItem *second = first->next;
  EXPECT_NE(first->assertion, second->assertion);
  EXPECT_EQ(second->plain, first->plain);
  EXPECT_EQ(sem_test::Take(ParsedAssertionToString(first->assertion)),
            sem_test::Take(ParsedAssertionToString(second->assertion)));
}

// The binder u must be recorded in the copy of each specification. Without specifications the
// record sits on the written piece, and having no exists leaves its binder list null.
TEST(StmtAnnotTest, WhichImpliesStoresItsRecord) {
  CheckedBody specs(kTwoSpecs, "/*@ exists u, a == u which implies a >= 0 */");
  for (const PartialStmt *c = specs.Piece(0)->spec_copies; c != nullptr; c = c->next) {
    ASSERT_NE(c->which_implies.annot, nullptr);
    EXPECT_EQ(IdListLength(c->which_implies.annot->binder_ids), 1);
  }
  EXPECT_EQ(specs.Piece(0)->which_implies.annot, nullptr);  // the written form stays unchecked
  CheckedBody plain(kNoSpecs, "/*@ a > 0 which implies a >= 1 */");
  ASSERT_NE(plain.Piece(0)->which_implies.annot, nullptr);
  EXPECT_EQ(plain.Piece(0)->which_implies.annot->binder_ids, nullptr);
}

// Whether each specification's lookups see a logic variable of the name.
struct Seen {
  const char *name;
  std::string out;
};

// Callback of EnvForEachFunctionSpec: instance is the specification whose scope is being visited
// and data is the Seen to extend. For z given to sb alone the text grows from "sa=no" to "sa=no
// sb=yes".
void RecordSeen(void *instance, SymbolEnv *env, void *data) {
  auto *seen = static_cast<Seen *>(data);
  const auto *i = static_cast<const SpecInstance *>(instance);
  seen->out += std::string(seen->out.empty() ? "" : " ") + i->opened.spec->name + "=" +
               (EnvLookupLogicVar(seen->name, env) != nullptr ? "yes" : "no");
}

TEST(StmtAnnotTest, GivenBindsOnlyForItsSpecification) {
  CheckedBody body(kTwoSpecs, "//@ Given z $ (sb)\n//@ Given w");
  const PartialStmt *z = body.Piece(0);
  ASSERT_NE(z->spec_copies, nullptr);
  // The copy for sb declares z; the written statement declares nothing, so its own list stays
  // null.
  EXPECT_EQ(IdListLength(z->spec_copies->given.declared), 1);
  EXPECT_EQ(z->given.declared, nullptr);
  // Each copy of the unselected Given declares a variable of its own.
  const PartialStmt *w = body.Piece(1);
  ASSERT_NE(w->spec_copies, nullptr);
  ASSERT_NE(w->spec_copies->next, nullptr);
  EXPECT_NE(w->spec_copies->given.declared->id, w->spec_copies->next->given.declared->id);

  Seen seen_z{"z", ""};
  EXPECT_EQ(EnvForEachFunctionSpec(body.Env(), nullptr, RecordSeen, &seen_z), 1);
  EXPECT_EQ(seen_z.out, "sa=no sb=yes");
  Seen seen_w{"w", ""};
  EnvForEachFunctionSpec(body.Env(), nullptr, RecordSeen, &seen_w);
  EXPECT_EQ(seen_w.out, "sa=yes sb=yes");
  // Outside the specification scopes neither is visible.
  EXPECT_EQ(EnvLookupLogicVar("z", body.Env()), nullptr);
  EXPECT_EQ(EnvLookupLogicVar("w", body.Env()), nullptr);
}

// With no copies to hold them, both declared variables are listed on the written piece, and a
// lookup at function level finds them. The id ties the variable found to the list's first entry.
TEST(StmtAnnotTest, GivenWithoutSpecificationsBindsInTheScope) {
  CheckedBody body(kNoSpecs, "//@ Given z w\n/*@ Assert a == z */");
  EXPECT_EQ(IdListLength(body.Piece(0)->given.declared), 2);
  LogicVar *z = EnvLookupLogicVar("z", body.Env());
  ASSERT_NE(z, nullptr);
  EXPECT_EQ(z->is_given, 1u);
  EXPECT_EQ(static_cast<uint32_t>(z->id), body.Piece(0)->given.declared->id);
}

// A repeated Given is accepted here and the later variable hides the earlier one. Under
// specifications the same text is fatal, as the GivenTwiceForASpec row shows.
TEST(StmtAnnotTest, GivenAgainWithoutSpecificationsTakesTheName) {
  CheckedBody body(kNoSpecs, "//@ Given z\n//@ Given z");
  LogicVar *z = EnvLookupLogicVar("z", body.Env());
  ASSERT_NE(z, nullptr);
  EXPECT_EQ(static_cast<uint32_t>(z->id), body.Piece(1)->given.declared->id);
  EXPECT_NE(body.Piece(0)->given.declared->id, body.Piece(1)->given.declared->id);
}

// A second check must change nothing: binding z again would be a conflicting Given, and the
// assertion's items must not be multiplied once more.
TEST(StmtAnnotTest, CheckedStatementIsNotCheckedAgain) {
  CheckedBody body(kTwoSpecs, "//@ Given z\n/*@ Assert a == a */");
  CheckPartialStmt(body.Piece(0), body.Env());
  CheckPartialStmt(body.Piece(1), body.Env());
  EXPECT_EQ(SpecsOf(body.Piece(0)), "sa sb");
  EXPECT_EQ(SpecsOf(body.Piece(1)), "sa sb");
}

TEST(StmtAnnotTest, CheckAnnotationStmtLeavesOtherKindsAlone) {
  // An empty body has no piece of its own, so the statement is built by hand and passed straight
  // to the annotation check, which must neither copy nor mark it. Null is accepted as well.
  CheckedBody body(kNoSpecs, "");
  PartialStmt *clear = PartialStmtBranchClear(nullptr);
  CheckAnnotationStmt(clear, body.Env());
  CheckAnnotationStmt(nullptr, body.Env());
  EXPECT_EQ(clear->spec_copies, nullptr);
  EXPECT_EQ(clear->checked, 0);
  PartialStmtFree(clear);
}

// An annotation that must end the run; the hints after the message's first line are not compared.
struct FatalCase {
  const char *name;
  const char *head;
  const char *stmt;
  const char *message;  // first line
};

// An unselected assertion has to hold its names in both specifications: a == y already fails for
// sa, where y is not in scope, and a == x passes for sa but fails for sb.
const FatalCase kFatalCases[] = {
    {"UnknownSpecOfItem", kTwoSpecs, "/*@ Assert a > 0 $ (sc) */", "Unknown caller specification sc"},
    {"UnknownSpecOfStatement", kTwoSpecs, "/*@ a > 0 which implies a >= 1 $ (sa sc) */",
     "Unknown caller specification sc"},
    {"WithOfTheOtherSpec", kTwoSpecs, "/*@ Assert a == y */", "Use of undeclared identifier `y'"},
    {"WithOfTheFirstSpec", kTwoSpecs, "/*@ Assert a == x */", "Use of undeclared identifier `x'"},
    {"GivenOfAnotherSpec", kTwoSpecs, "//@ Given z $ (sa)\n/*@ Assert a == z $ (sb) */",
     "Use of undeclared identifier `z'"},
    {"GivenTwiceForASpec", kTwoSpecs, "//@ Given z\n//@ Given z",
     "Conflicting Given binding z in specification sa"},
    {"BranchCase", kNoSpecs, "/*@ Branch name p : a == b */", "Use of undeclared identifier `b'"},
    {"JoinAssertion", kNoSpecs, "/*@ Branch join p into q with a == b */",
     "Use of undeclared identifier `b'"},
    {"DestructCase", kTwoSpecs, "/*@ Destruct with p : a == b */",
     "Use of undeclared identifier `b'"},
    {"InvariantWithoutSpecs", kNoSpecs, "/*@ Inv a == b */", "Use of undeclared identifier `b'"},
};

TEST(StmtAnnotDeathTest, RefusedAnnotations) {
  for (const FatalCase &c : kFatalCases) {
    SCOPED_TRACE(c.name);
    // The body is built inside the callback, so parsing, lowering and checking all happen in the
    // child process that is expected to end.
    std::string got = sem_test::FatalOf([&] {
      auto *body = new CheckedBody(c.head, c.stmt);  // the child ends inside
      sem_test::Kept(body);
    });
    // When the output has no newline, find gives npos and the whole text is compared.
    EXPECT_EQ(got.substr(0, got.find('\n')), c.message);
  }
}

}  // namespace
