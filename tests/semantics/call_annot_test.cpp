// Where-annotations of calls through the expression passes: copies per
// caller specification, resolution and its errors, binding types, array
// bounds and C types of the values, the prepared records, their lowering
// into the executor's call annotations, and copy and release of all three
// forms.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "SymExec/Trans/Cexpr.h"
#include "assertions/basic_format.h"
#include "assertions/lower_spec.h"
#include "compiler/logic_type.h"
#include "frontend/parse_print.h"
#include "frontend/parse_render.h"
#include "semantics/expr_checks.h"
#include "semantics/internal_expr.h"
#include "semantics/internal_stmt.h"
#include "semantics/resolve.h"
#include "tests/common/printed.h"
#include "tests/semantics/semantic_support.h"
#include "tests/semantics/stmt_support.h"

namespace {

using sem_test::FatalOf;
using sem_test::Take;

// next has one With variable, v. pick has two type variables and three With variables, so its
// clauses can carry type arguments and several bindings.
const char kCallee[] =
    "int next(int x) /*@ With v Require x == v && v < 100 Ensure __return == v + 1 */;\n"
    "int pick(int x) /*@ With {A B} (l : list A) (m : list B) (k : Z)\n"
    "  Require x == k Ensure __return == k */;\n";

// A caller with specifications a (With u) and b (With w).
const char kTwoSpecs[] =
    "int f(int x)\n"
    "  /*@ a With u Require x == u Ensure __return == u */\n"
    "  /*@ b With w Require x == w Ensure __return == w */\n";

// The call of the body's first statement, a return, after the expression
// passes.
struct CheckedCall {
  // Keeps the parsed items and the environment alive. call points into this tree, and the tests
  // pass body.env on when they lower or print.
  stmt_test::BodyItems body;
  ParsedExpr *call = nullptr;

  // Parses the callees, the caller's head and a body that returns the call, then runs the
  // expression passes on the returned expression.
  explicit CheckedCall(const std::string &head, const std::string &call_text) {
    body.Run(std::string(kCallee) + head + "{\n  return " + call_text + ";\n}\n");
    ParsedExpr **slot = &body.Item(0)->ret.expr;
    CheckExprPasses(slot, &body.env);
    // Read back through the slot after the passes, since they may put another expression in its
    // place.
    call = *slot;
  }

  // Collects borrowed pointers in chain order; the clauses stay owned by the tree.
  std::vector<ParsedCallAnnotation *> Chain() const {
    std::vector<ParsedCallAnnotation *> out;
    for (ParsedCallAnnotation *a = call->call.annot; a != nullptr; a = a->next) out.push_back(a);
    return out;
  }
};

// A clause that belongs to no caller specification has a null name and is shown as "-".
std::string NameOf(const ParsedCallAnnotation *a) { return a->name != nullptr ? a->name : "-"; }

// "name = value" per binding of one clause, resolved names included.
std::string Bindings(const ParsedCallAnnotation *a) {
  // Values are rendered from the tree as it stands after the passes, so an alias written as u_a
  // shows up as u.
  std::string s;
  for (const ParsedTermBinding *b = a->bindings; b != nullptr; b = b->next) {
    if (!s.empty()) s += ", ";
    s += std::string(b->name) + " = " + Take(ParsedAssertionToString(b->value));
  }
  return s;
}

// The clauses as "<caller>: <bindings>", in chain order.
std::string ChainText(const CheckedCall &c) {
  std::string s;
  for (const ParsedCallAnnotation *a : c.Chain()) {
    if (!s.empty()) s += " | ";
    s += NameOf(a) + ": " + Bindings(a);
  }
  return s;
}

struct CopyCase {
  const char *name;
  const char *head;
  const char *call;
  // The whole chain in the format of ChainText.
  const char *want;
};

// A clause without a selector is copied for each caller specification. A list such as (b a) only
// picks specifications, and the copies still follow the order of declaration. With several
// clauses, all copies of the first come before those of the second: a, b, a, b.
const CopyCase kCopyCases[] = {
    {"OneCopyPerSpecificationInOrder", kTwoSpecs, "next(x) /*@ where v = x + 1 */",
     "a: v = x + 1 | b: v = x + 1"},
    {"SelectorKeepsOneSpecification", kTwoSpecs, "next(x) /*@ where v = w $ (b) */", "b: v = w"},
    {"SelectorsInSpecificationOrder", kTwoSpecs, "next(x) /*@ where v = x $ (b a) */",
     "a: v = x | b: v = x"},
    {"EachClauseOfAChainInTurn", kTwoSpecs, "next(x) /*@ where v = x where v = 1 */",
     "a: v = x | b: v = x | a: v = 1 | b: v = 1"},
    {"AliasOfANamedSpecification", kTwoSpecs, "next(x) /*@ where v = u_a + x_a $ (a) */",
     "a: v = u + x"},
    {"WithoutSpecificationsKeptAsWritten", "int f(int x)\n",
     "next(x) /*@ where v = x where v = 2 */", "-: v = x | -: v = 2"},
};

TEST(CallAnnotTest, CopiesPerCallerSpecification) {
  for (const CopyCase &c : kCopyCases) {
    SCOPED_TRACE(c.name);
    CheckedCall checked(c.head, c.call);
    EXPECT_EQ(ChainText(checked), c.want);
  }
}

TEST(CallAnnotTest, EachCopySeesItsOwnSpecificationVariables) {
  // Both specifications name their With variable u; each copy binds its own.
  CheckedCall c(
      "int f(int x)\n"
      "  /*@ a With u Require x == u Ensure __return == u */\n"
      "  /*@ b With u Require x == u + 1 Ensure __return == u */\n",
      "next(x) /*@ where v = u */");
  std::vector<ParsedCallAnnotation *> chain = c.Chain();
  // Stops the test before the chain is indexed, should the number of copies be different.
  ASSERT_EQ(chain.size(), 2u);
  const ParsedAssertion *first = chain[0]->bindings->value;
  const ParsedAssertion *second = chain[1]->bindings->value;
  ASSERT_EQ(first->kind, PA_LOGIC_VAR);
  ASSERT_EQ(second->kind, PA_LOGIC_VAR);
  EXPECT_STREQ(first->logic_var->name, "u");
  EXPECT_STREQ(second->logic_var->name, "u");
  // Both variables are called u, so only the identity of the objects tells whether each copy was
  // resolved in its own specification.
  EXPECT_NE(first->logic_var, second->logic_var);
  // The two copies bind the With variable of their own specification.
  CheckedCall d(kTwoSpecs, "next(x) /*@ where v = u $ (a) */");
  // The selector is needed here: u belongs to a alone, and a copy made for b could not resolve it.
  ASSERT_EQ(d.Chain().size(), 1u);
  const ParsedAssertion *u = d.Chain()[0]->bindings->value;
  ASSERT_EQ(u->kind, PA_LOGIC_VAR);
  EXPECT_STREQ(u->logic_var->name, "u");
  // A program variable stays a program variable and gets its C type.
  CheckedCall e(kTwoSpecs, "next(x) /*@ where v = x */");
  // Index 1 is the copy made for b; the parameter x is visible under either specification.
  const ParsedAssertion *x = e.Chain()[1]->bindings->value;
  ASSERT_EQ(x->kind, PA_VAR);
  ASSERT_NE(x->prog_var, nullptr);
  EXPECT_EQ(sem_test::TypeText(x->ctype), "int32");
}

TEST(CallAnnotTest, BindingsAreTypedBoundedAndPrepared) {
  CheckedCall c("int f(int x)\n",
                "pick(x) /*@ where (s) {A = Z, B = list Z} l = nil, m = cons(1, nil), "
                "k = sizeof(int[1 + 2]) by h1 h2 @mark here $ p q */");
  std::vector<ParsedCallAnnotation *> chain = c.Chain();
  ASSERT_EQ(chain.size(), 1u);
  ParsedCallAnnotation *a = chain[0];
  // Binding types are inferred, and every one is of kind star.
  std::vector<std::string> types;
  // Follows the written order l, m, k, so types[2] below is the type of k.
  for (ParsedTermBinding *b = a->bindings; b != nullptr; b = b->next) {
    ASSERT_NE(b->type, nullptr);
    types.push_back(Take(LogicTypeToString(b->type)));
  }
  ASSERT_EQ(types.size(), 3u);
  EXPECT_EQ(types[2], "Z");
  // The array bound inside the value is folded and the sizeof takes its C type.
  const ParsedAssertion *size = a->bindings->next->next->value;
  ASSERT_EQ(size->kind, PA_SIZEOF);
  EXPECT_EQ(sem_test::TypeText(size->named_ctype), "int32 [3]");
  EXPECT_EQ(sem_test::TypeText(size->ctype), "uint32");
  // The prepared record mirrors the clause.
  ASSERT_NE(a->checked, nullptr);
  // checked is an untyped pointer and has to be cast to the record type before use.
  auto *record = static_cast<PreparedCallAnnotation *>(a->checked);
  // f has no specifications, so no caller specification leads this record.
  EXPECT_EQ(record->leading, nullptr);
  // The type argument list is the very object that the clause holds, whereas the binding values
  // compared at the end are separate objects.
  EXPECT_EQ(record->type_args, a->type_args);
  EXPECT_STREQ(record->spec_name, "s");
  EXPECT_STREQ(record->mark_name, "here");
  EXPECT_EQ(record->next, nullptr);
  ASSERT_NE(record->bindings, nullptr);
  EXPECT_NE(record->bindings->value, a->bindings->value);
}

TEST(CallAnnotTest, PreparedRecordsFollowTheChain) {
  CheckedCall c(kTwoSpecs, "next(x) /*@ where v = x where v = 1 */");
  std::vector<ParsedCallAnnotation *> chain = c.Chain();
  // Two clauses times two caller specifications.
  ASSERT_EQ(chain.size(), 4u);
  const char *leading[] = {"a", "b", "a", "b"};
  for (size_t i = 0; i < chain.size(); i++) {
    SCOPED_TRACE(i);
    auto *record = static_cast<PreparedCallAnnotation *>(chain[i]->checked);
    ASSERT_NE(record, nullptr);
    EXPECT_STREQ(record->leading, leading[i]);
    // The records form a list parallel to the clauses: each next is the record of the following
    // clause, and the last one is null.
    void *next = i + 1 < chain.size() ? chain[i + 1]->checked : nullptr;
    EXPECT_EQ(record->next, next);
  }
}

// ---- Lowering -----------------------------------------------------------------------

std::string PolyText(const PolyType *type, SymbolEnv *env) {
  return type == nullptr ? "?" : Take(PolyTypeToStrBasic(type, env));
}

// A null list and an empty list both give an empty string.
std::string Names(const StringList *list) {
  std::string s;
  for (const StringListNode *n = list != nullptr ? list->head : nullptr; n != nullptr;
       n = n->next) {
    s += std::string(s.empty() ? "" : " ") + n->str;
  }
  return s;
}

// One line per clause: caller, callee specification, mark, type arguments,
// With arguments, "by" names and branch selectors, as the clause holds them.
// Types print in the basic format (names with their ids); a type that did not
// freeze (nil's element type) prints as "?".
std::string LoweredText(const CexprCallAnnot *chain, SymbolEnv *env) {
  std::string s;
  for (const CexprCallAnnot *a = chain; a != nullptr; a = a->next) {
    auto name = [](const char *n) { return std::string(n != nullptr ? n : "-"); };
    s += name(a->caller_spec_name) + " " + name(a->spec_name) + " " + name(a->mark_name) + " {";
    // The list objects for type and With arguments are read without a null test, so each lowered
    // clause must have both, even when they are empty. An empty one prints as "{ }" or "( )".
    for (const CexprTypeArgListNode *t = a->type_args->head; t != nullptr; t = t->next) {
      s += " " + name(t->name) + "=" + PolyText(t->type, env);
    }
    s += " } (";
    // The values are still parsed assertions at this stage and are rendered as such; only the
    // types have their lowered form.
    for (const CexprWithArgListNode *w = a->with_args->head; w != nullptr; w = w->next) {
      s += " " + name(w->name) + ":" + PolyText(w->type, env) + "=" +
           Take(ParsedAssertionToString(w->value));
    }
    s += " ) by [" + Names(a->by_names) + "] $ [" + Names(a->branch_selectors) + "]\n";
  }
  return s;
}

TEST(CallAnnotTest, LoweredClausesReverseTheirArguments) {
  CheckedCall c(kTwoSpecs,
                "pick(x) /*@ where (s) {A = Z, B = list Z} l = nil, m = cons(u, nil), k = 7 "
                "by h1 h2 @mark here $ (a) p q where v = 1 */");
  // Lowers straight from the parsed tree. The first clause names (a) and yields one lowered
  // clause, the second names none and yields one each for a and b. Arguments come out last to
  // first, but the "by" names and the branch selectors p q keep their order, and (a) is not among
  // those selectors.
  Cexpr *lowered = ParsedExprToCexpr(c.call, &c.body.env);
  // Has to hold before the call member is read.
  ASSERT_EQ(lowered->t, C_CALL);
  EXPECT_EQ(LoweredText(lowered->call.annot, &c.body.env),
            "a s here { B=list_4(Z_1) A=Z_1 } ( k:Z_1=7 m:list_4(Z_1)=cons(u, nil) l:?=nil ) "
            "by [h1 h2] $ [p q]\n"
            "a - - { } ( v:Z_1=1 ) by [] $ []\n"
            "b - - { } ( v:Z_1=1 ) by [] $ []\n");
  // A deep copy holds the same text and lives on its own.
  Cexpr *copy = CexprDeepCopy(lowered);
  // Released first, so that the text read next can only come from storage of the copy.
  CexprFree(lowered);
  EXPECT_EQ(LoweredText(copy->call.annot, &c.body.env).substr(0, 4), "a s ");
  CexprFree(copy);
}

TEST(CallAnnotTest, InternalPathLowersAndPrintsTheAnnotations) {
  // next declares neither a specification s nor a variable k. Both are nevertheless carried
  // through to the lowered clause and to the printed text.
  CheckedCall c("int f(int x)\n", "next(x) /*@ where (s) v = x, k = 2 where v = 1 */");
  InternalExpr *ie = ParsedExprToInternalExpr(c.call);
  // Second route to the lowered form, by way of the internal expression. The arguments are
  // reversed here too: v, k becomes k, v.
  Cexpr *lowered = PS_ExprTrans(ie);
  EXPECT_EQ(LoweredText(lowered->call.annot, &c.body.env),
            "- s - { } ( k:Z_1=2 v:Z_1=x ) by [] $ []\n- - - { } ( v:Z_1=1 ) by [] $ []\n");
  // The lowered tree is released while ie is still needed for printing; the two are freed
  // separately.
  CexprFree(lowered);
  // A global that the printer reads for its indentation. It goes back to 0 after the capture so
  // that later tests are not affected.
  PrintIndentLevel = 2;
  std::string printed = PrintedStdout([&] { InternalExprPrint(ie, &c.body.env); });
  PrintIndentLevel = 0;
  // Printing keeps the written order, v before k, unlike the lowered form, and shows each value
  // only as deferred.
  EXPECT_EQ(printed,
            "(next(x)\n"
            "  /* call annotation assign:\n"
            "    v = <deferred>\n"
            "    k = <deferred>\n"
            "calling spec: s\n"
            "  */\n"
            "  /* call annotation assign:\n"
            "    v = <deferred>\n"
            "  */)");
  InternalExprFree(ie);
}

// ---- Copy and release ---------------------------------------------------------------

TEST(CallAnnotTest, CopiesStartWithoutPreparedRecords) {
  CheckedCall c(kTwoSpecs, "next(x) /*@ where v = x */");
  ParsedExpr *copy = ParsedExprCopy(c.call);
  // The records belong to the checked tree, so a copy has none until it goes through the passes
  // itself.
  for (ParsedCallAnnotation *a = copy->call.annot; a != nullptr; a = a->next) {
    EXPECT_EQ(a->checked, nullptr);
  }
  EXPECT_EQ(Take(ParsedCallAnnotationToString(copy->call.annot)),
            Take(ParsedCallAnnotationToString(c.call->call.annot)));
  // Each tree releases what it owns, once (the sanitizers watch).
  ParsedExprFree(copy);
  // Releasing the copy must leave the checked tree and its records intact.
  ASSERT_NE(c.Chain()[0]->checked, nullptr);
  EXPECT_STREQ(static_cast<PreparedCallAnnotation *>(c.Chain()[0]->checked)->leading, "a");
}

// ---- Errors -------------------------------------------------------------------------

struct ErrorCase {
  const char *name;
  const char *head;
  const char *call;
  std::string want;
};

// A variable may be bound once per clause, and the repeated one need not be adjacent, as v, k, v
// shows; two separate clauses may both bind v. The use of w fails although b declares it, because
// the clause is also copied for a, where only u is known.
const ErrorCase kErrorCases[] = {
    {"UnknownCallerSpecification", kTwoSpecs, "next(x) /*@ where v = x $ (a c) */",
     "Unknown caller specification c"},
    {"SameVariableTwice", "int f(int x)\n", "next(x) /*@ where v = x, v = 1 */",
     "Multiple assignment to same variable v"},
    {"SameVariableTwiceInOneCopy", kTwoSpecs, "next(x) /*@ where v = x, k = 2, v = 1 */",
     "Multiple assignment to same variable v"},
    {"SameTypeVariableTwice", "int f(int x)\n",
     "pick(x) /*@ where {A = Z, B = Z, A = list Z} l = nil */",
     "Multiple assignment to same type variable A"},
    {"OtherSpecificationsWithVariable", kTwoSpecs, "next(x) /*@ where v = w */",
     "Use of undeclared identifier `w'\nIdentifier `w' was used inside an annotation, but it is "
     "not in the current C variable, enumerator, or logic-variable scope.\nIf this is a program "
     "value, declare it in C before this annotation. If it is a logical value, bind it with "
     "`exists w, ...' or `forall w, ...'.\n"},
    {"UndefinedTypeName", "int f(int x)\n", "pick(x) /*@ where {A = Q} l = nil */",
     "Undefined identifier `Q'"},
};

TEST(CallAnnotDeathTest, ResolutionErrors) {
  for (const ErrorCase &c : kErrorCases) {
    SCOPED_TRACE(c.name);
    // The passes run in the constructor, so building the object inside the closure is enough to
    // reach the error.
    EXPECT_EQ(FatalOf([&] { CheckedCall checked(c.head, c.call); }), c.want);
  }
}

// Clauses the grammar cannot write: a binding without a name and a type
// argument without a type.
TEST(CallAnnotDeathTest, IncompleteClauses) {
  // Parses a well-formed call, lets damage alter its first clause, and only then runs the passes,
  // so the damaged clause is what they see.
  auto checked_after = [](const char *call, void (*damage)(ParsedCallAnnotation *)) {
    stmt_test::BodyItems body;
    body.Run(std::string(kCallee) + "int f(int x) {\n  return " + call + ";\n}\n");
    ParsedExpr **slot = &body.Item(0)->ret.expr;
    damage((*slot)->call.annot);
    CheckExprPasses(slot, &body.env);
  };
  EXPECT_EQ(FatalOf([&] {
              checked_after("next(x) /*@ where v = x */", [](ParsedCallAnnotation *a) {
                free(a->bindings->name);
                // Cleared after the free, so that no dangling name is left in the tree for the
                // passes to read.
                a->bindings->name = nullptr;
              });
            }),
            "Missing virtual argument name");
  EXPECT_EQ(FatalOf([&] {
              checked_after("pick(x) /*@ where {A = Z} l = nil */", [](ParsedCallAnnotation *a) {
                // A type is given up through AtypeRelease and not free, unlike the name, which is
                // a plain C string.
                AtypeRelease(a->type_args->type);
                a->type_args->type = nullptr;
              });
            }),
            "Missing type argument for `A'");
  EXPECT_EQ(FatalOf([&] {
              checked_after("pick(x) /*@ where {A = Z} l = nil */", [](ParsedCallAnnotation *a) {
                AtypeRelease(a->type_args->type);
                a->type_args->type = nullptr;
                free(a->type_args->name);
                // With the name gone as well, the missing type is still the error reported, and
                // the message falls back to a placeholder for the name.
                a->type_args->name = nullptr;
              });
            }),
            "Missing type argument for `<anonymous>'");
}

}  // namespace
