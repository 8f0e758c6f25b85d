// Logic declarations driven through parsed annotations: Extern symbols,
// logic type names and aliases, projections, logic records, separation
// definitions and Given variables.
#include <gtest/gtest.h>

#include <string>

#include "frontend/parse_tree.h"
#include "semantics/logic_decls.h"
#include "tests/common/child_run.h"
#include "tests/compiler/cpatype_support.h"
#include "tests/semantics/body_support.h"

namespace {

using body_test::BodyRun;

// Runs the text in a child process, because a rejected declaration ends the process that made it.
// Exit code 0 becomes "ok"; any other exit gives the error output with its location removed, so
// expected texts need no line or column.
std::string Outcome(const std::string &text) {
  ChildResult r = RunInChild([&] {
    BodyRun run;
    run.Run(text);
  });
  if (r.exitCode == 0) return "ok";
  return sem_test::WithoutLocation(r.err);
}

std::string Signature(const char *name, SymbolEnv *env) {
  return cpatype_test::SignatureText(EnvLookupLogicVar(name, env), env);
}

// A missing projection reads "none", so a failed lookup shows up as a text mismatch and p is not
// dereferenced. A found one is printed from the logic variable it holds.
std::string ProjectionSignature(const char *name, SymbolEnv *env) {
  ProjectionInfo *p = EnvLookupProjection(name, env);
  return p == nullptr ? "none" : cpatype_test::SignatureText(p->var, env);
}

struct Case {
  const char *name;
  const char *text;
  const char *want;
};

// Each row runs in its own child and environment, so names from one row cannot clash with the
// next. Polymorphic types are compared up to the binder's name: {A} -> A -> Z and {B} -> B -> Z
// count as the same type.
TEST(LogicDeclsTest, RedeclarationsAndClashes) {
  const Case cases[] = {
      {"ExternAgainSameType", "/*@ Extern Coq (h : Z -> Z) */\n/*@ Extern Coq (h : Z -> Z) */\n",
       "ok"},
      {"ExternPolymorphicAgain",
       "/*@ Extern Coq (f : {A} -> A -> Z) */\n/*@ Extern Coq (f : {B} -> B -> Z) */\n", "ok"},
      {"ExternAgainOtherType", "/*@ Extern Coq (h : Z -> Z) */\n/*@ Extern Coq (h : Z) */\n",
       "Redefinition of `h' with a different type"},
      {"ExternOverProgramName", "int h;\n/*@ Extern Coq (h : Z) */\n",
       "Redefinition of `h' as different kind of symbol"},
      {"TypeNameAgainSameKind", "/*@ Extern Coq (T :: *) */\n/*@ Extern Coq (T :: *) */\n", "ok"},
      {"TypeNameAgainOtherKind", "/*@ Extern Coq (T :: *) */\n/*@ Extern Coq (T :: * => *) */\n",
       "Redefinition of `T' with a different kind"},
      {"AliasOverTypeName", "/*@ Extern Coq (T :: *) */\n/*@ Extern Coq T := list Z */\n",
       "Redefinition of T"},
      {"TypeNameOverAlias", "/*@ Extern Coq T := list Z */\n/*@ Extern Coq (T :: *) */\n",
       "Redefinition of T"},
      {"AliasAgainEqual", "/*@ Extern Coq T := list Z */\n/*@ Extern Coq T := (list Z) */\n",
       "ok"},
      {"AliasAgainOther", "/*@ Extern Coq T := list Z */\n/*@ Extern Coq T := Z */\n",
       "Redefinition of `T' as a different type"},
      {"AliasOfUnknownType", "/*@ Extern Coq T := list U */\n", "Undefined identifier `U'"},
      {"ProjectionWithoutArrow", "/*@ Extern Coq Field (f : Z) */\n",
       "Declared projection `f' does not have an arrow type"},
      {"ProjectionAgainSameType",
       "/*@ Extern Coq (R :: *) */\n/*@ Extern Coq Field (f : R -> Z) */\n"
       "/*@ Extern Coq Field (f : R -> Z) */\n",
       "ok"},
      {"UninferredKind", "/*@ Extern Coq (g : {A} -> Z) */\n", "Kind 'A' cannot be inferred"},
      {"LetOverProgramName", "int P;\n/*@ Let P(x : Z) = emp */\n",
       "Redefinition of logic var `P' as different kind of symbol"},
      {"LetOverLogicName", "/*@ Extern Coq (P : Z) */\n/*@ Let P(x : Z) = emp */\n",
       "Redefinition of logic var `P'"},
      {"LetRepeatedParameter", "/*@ Let P(x : Z, x : Z) = emp */\n",
       "Redefinition of logic var `x'"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Outcome(c.text), c.want);
  }
}

// A chain of n disjuncts x == 0 || x == 1 || ...
std::string Disjuncts(int n) {
  std::string out;
  // Only the first term goes without a separator, so n = 3 gives "x == 0 || x == 1 || x == 2" and
  // n = 0 gives an empty string.
  for (int i = 0; i < n; i++) out += (i == 0 ? "" : " || ") + std::string("x == ") + std::to_string(i);
  return out;
}

// The expected results put the limit at 100 branches, with a conjunction multiplying the counts of
// its sides: 10 * 11 = 110 is rejected, 10 * 10 = 100 passes, and 101 plain disjuncts fail.
TEST(LogicDeclsTest, SeparationDefinitionBodiesGoThroughTheAnnotationChecks) {
  auto let = [](const std::string &body) { return "/*@ Let P(x : Z) = " + body + " */\n"; };
  EXPECT_EQ(Outcome(let(Disjuncts(101))), "too much branches");
  // The inner parentheses matter: && binds tighter than ||, so without them the two chains would
  // not be multiplied as whole operands.
  EXPECT_EQ(Outcome(let("(" + Disjuncts(10) + ") && (" + Disjuncts(11) + ")")),
            "too much branches");
  EXPECT_EQ(Outcome(let("(" + Disjuncts(10) + ") && (" + Disjuncts(10) + ")")), "ok");
  std::string unknown = Outcome(let("y == 1"));
  // Only the first line of the error is compared. Without a newline, find returns npos and substr
  // keeps the whole text.
  EXPECT_EQ(unknown.substr(0, unknown.find('\n')), "Use of undeclared identifier `y'");
}

TEST(LogicDeclsTest, SeparationDefinitionsAreTypedByTheirParameters) {
  BodyRun run;
  run.Run("/*@ Let P(x : Z, p : list Z) = x == 1 */\n/*@ Let Q() = emp */\n");
  // Parameters become curried arrows ending in Assertion, so a definition with no parameters, like
  // Q, is a plain Assertion.
  EXPECT_EQ(Signature("P", &run.env), "(Z -> ((list Z) -> Assertion))");
  EXPECT_EQ(Signature("Q", &run.env), "Assertion");
  LogicVar *p = EnvLookupLogicVar("P", &run.env);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->category, LOGIC_SEPDEF);
  ASSERT_NE(p->sepdef, nullptr);
  EXPECT_EQ(p->sepdef->kind, 1);  // the body is stored
  EXPECT_NE(p->sepdef->body, nullptr);
  // The parameters lived in the definition's own scope.
  EXPECT_EQ(EnvLookupLogicVar("x", &run.env), nullptr);
}

// The order of the declarations matters: T and F must exist before the types of h, k, len and U
// mention them.
TEST(LogicDeclsTest, ExternSymbolsAndProjectionsGetTheirResolvedTypes) {
  BodyRun run;
  run.Run(
      "/*@ Extern Coq (T :: *) (F :: * => *) */\n"
      "/*@ Extern Coq (h : Z -> T) (k : {A} -> F A -> list A) */\n"
      "/*@ Extern Coq Field (len : T -> Z) */\n"
      "/*@ Extern Coq U := list T */\n"
      "/*@ Extern Coq (u : U) */\n");
  EXPECT_EQ(Signature("h", &run.env), "(Z -> T)");
  // The bound variable A is printed by index as #0, so the expected text does not depend on the
  // binder's name.
  EXPECT_EQ(Signature("k", &run.env), "{A} ((F #0) -> (list #0))");
  EXPECT_EQ(ProjectionSignature("len", &run.env), "(T -> Z)");
  // u was declared with the alias U, yet its signature shows the aliased type.
  EXPECT_EQ(Signature("u", &run.env), "(list T)");
  EXPECT_EQ(EnvLookupLogicVar("h", &run.env)->category, LOGIC_EXTERN);
}

// A projection maps the record to one field's type, while the constructor takes the fields in
// declaration order and returns the record. A record parameter becomes a leading binder on both.
TEST(LogicDeclsTest, RecordsDeclareProjectionsAndConstructor) {
  BodyRun run;
  run.Run("/*@ Extern Coq Record R = mk { a : Z; b : list Z; } */\n");
  EXPECT_EQ(ProjectionSignature("a", &run.env), "(R -> Z)");
  EXPECT_EQ(ProjectionSignature("b", &run.env), "(R -> (list Z))");
  EXPECT_EQ(Signature("mk", &run.env), "(Z -> ((list Z) -> R))");

  BodyRun poly;
  poly.Run("/*@ Extern Coq Record P (A :: *) = mkP { x : Z; y : A; } */\n");
  EXPECT_EQ(ProjectionSignature("y", &poly.env), "{A} ((P #0) -> #0)");
  EXPECT_EQ(Signature("mkP", &poly.env), "{A} (Z -> (#0 -> (P #0)))");
  atype *p = EnvLookupAtype("P", &poly.env);
  ASSERT_NE(p, nullptr);
  // P takes the type argument A, so its kind is an arrow rather than plain *.
  EXPECT_TRUE(KindIsArrow(p->kind));
}

TEST(LogicDeclsTest, RecordWithoutConstructorNameDeclaresOnlyProjections) {
  BodyRun run;
  run.Run("/*@ Extern Coq Record R { a : Z; } */\n");
  EXPECT_EQ(ProjectionSignature("a", &run.env), "(R -> Z)");
  // R names a type only; without a constructor name no logic variable is registered under it.
  EXPECT_EQ(EnvLookupLogicVar("R", &run.env), nullptr);
}

// Calls the declaration entries directly with null kinds or types. The lambdas capture nothing,
// which lets them convert to the plain function pointer in the table.
TEST(LogicDeclsTest, EntriesRejectMissingParts) {
  const struct {
    const char *name;
    void (*run)(SymbolEnv *);
    const char *want;
  } cases[] = {
      {"KindlessTypeName", [](SymbolEnv *env) { DeclareLogicAtype("T", nullptr, env); },
       "Expected kind"},
      {"TypelessExtern", [](SymbolEnv *env) { DeclareExternLogicVar("x", nullptr, nullptr, env); },
       "Expected type"},
      {"UntypedSeparationParameter",
       [](SymbolEnv *env) {
         // The cast only satisfies the char * field; the literal behind it must never be written
         // to or freed.
         ParsedBinder binder{const_cast<char *>("x"), nullptr, nullptr};
         DeclareSepParams(&binder, env);
       },
       "Malformed separation parameter declaration"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    ChildResult r = RunInChild([&] {
      BodyRun run;
      c.run(&run.env);
    });
    // Checked apart from the message, so a child that prints the right text but ends in another
    // way still fails.
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(sem_test::WithoutLocation(r.err), c.want);
  }
}

TEST(LogicDeclsTest, GivenVariableTakesTheNameInTheInnermostScope) {
  BodyRun run;
  EnvPushScope(&run.env);
  // Declared in the same pushed scope as the Given variable below, so the later lookup must choose
  // between two entries for x at one level.
  LogicVar *old = EnvNewFreeLogicVar("x", EnvPolyTypeZ(&run.env.tables), &run.env);
  int32_t id = DeclareGivenVar("x", &run.env);
  LogicVar *given = EnvLookupLogicVar("x", &run.env);
  ASSERT_NE(given, nullptr);
  EXPECT_NE(given, old);
  EXPECT_EQ(given->id, id);
  EXPECT_EQ(given->is_given, 1u);
  EXPECT_EQ(given->category, LOGIC_USER_EXISTS);
  // Declaring a Given variable supplies only a name, so neither a signature nor a pending type is
  // set yet.
  EXPECT_EQ(given->signature, nullptr);
  EXPECT_EQ(given->pending, nullptr);
  EnvPopScope(&run.env);
  // Null here shows that the pop removed both variables called x, not just the newer one.
  EXPECT_EQ(EnvLookupLogicVar("x", &run.env), nullptr);
}

}  // namespace
