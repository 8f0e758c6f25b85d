// Substitution of one logic variable in terms, propositions, atoms and types.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "strategy/subst.h"
#include "tests/common/child_run.h"
#include "tests/strategy/unify_fixture.h"

namespace {

// Checks that substituting a value for one variable id reaches the places where the variable can
// stand in expressions, propositions, separation atoms and polymorphic types, and leaves other
// variables alone. Each test builds trees with the fixture's helpers, runs one of the subst
// functions on them, and compares the result by debug text, by structural equality or by searching
// for what should be gone or present. The replacement value stays with the caller, which releases
// it separately from the result. Calls expected to end in a fatal error run in a child process, so
// that the test program survives them.
class SubstTest : public UnifyFixture {};

TEST_F(SubstTest, TermsAndHeadReplacement) {
  // Terms and values are factories, so each row builds its own trees only when it runs. A null
  // want skips the text comparison and leaves just the check that x is gone.
  struct Case {
    const char *name;
    std::function<ExprVal *()> term;
    std::function<ExprVal *()> value;
    const char *want;
  };
  // When x is applied, the value's own arguments come first and the term's follow: x(b) with x :=
  // f(a) gives f(a, b).
  const Case cases[] = {
      {"AppliedVariableTakesTheHead", [&] { return App("x", {V("b")}); },
       [&] { return App("f", {V("a")}); }, "f(a, b)"},
      {"BareVariable", [&] { return V("x"); }, [&] { return C(3); }, "3"},
      {"ArgumentFreeHeadKeepsOwnArguments", [&] { return App("x", {V("b"), C(2)}); },
       [&] { return V("g"); }, "g(b, 2)"},
      {"NestedInOperators",
       [&] { return ExprValNewUnop(EXPR_UNOP_NEG, Add(V("x"), App("h", {V("x")}))); },
       [&] { return Add(V("a"), C(1)); }, "(- ((a + 1) + h((a + 1))))"},
      {"InsideArgumentsOfTheReplacedReference", [&] { return App("x", {V("x")}); },
       [&] { return App("f", {V("a")}); }, "f(a, f(a))"},
      {"FieldAddressIndexAndOffset",
       [&] {
         // x stands in three places here: under the field address and as both operands of the
         // pointer offset.
         return ExprValNewIndex(ExprValNewFieldAddr(V("x"), 7),
                                ExprValNewPtrOffset(V("x"), V("x"), NimbratypeInt(0)));
       },
       [&] { return V("q"); }, nullptr},
      {"OtherVariablesStay", [&] { return Add(V("y"), App("z", {V("w")})); },
       [&] { return C(9); }, "(y + z(w))"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // Held as a raw pointer because the substitution may replace the root itself, as when a bare x
    // becomes 3; ownership is taken only afterwards.
    ExprVal *term = c.term();
    ExprPtr value(c.value());
    std::string before_value = Text(value.get());
    substExprVal(&term, Id("x"), value.get());
    ExprPtr result(term);
    EXPECT_EQ(Text(value.get()), before_value);  // only read
    if (c.want != nullptr) { EXPECT_EQ(Text(result.get()), c.want); }
    ExprPtr x(V("x"));
    // This holds only while no row's value mentions x, since an x brought in by the value would be
    // found too.
    EXPECT_FALSE(ExprValContains(result.get(), x.get())) << Text(result.get());
  }
}

TEST_F(SubstTest, BoundReferencesAreNotTouched) {
  // The bound index equals the id passed below, so a substitution that confused the two numbers
  // would give 1 + x.
  ExprVal *term = Add(Bound(0), V("x"));
  ExprPtr value(C(1));
  substExprVal(&term, 0, value.get());  // id 0 names no variable; index 0 must stay
  ExprPtr result(term);
  ExprPtr expected(Add(Bound(0), V("x")));
  EXPECT_TRUE(ExprValEqual(result.get(), expected.get()));
}

TEST_F(SubstTest, PropositionsEveryPlace) {
  // x occurs in the pointer test, under the negation, among the predicate's arguments and inside
  // the quantifier's body, so one missed branch leaves an x to be found.
  PropPtr p(PropNewBinop(
      PROP_AND, PropNewPtrTest(PROP_NOT_NULL, V("x")),
      PropNewBinop(PROP_OR, PropNewUnop(PROP_NOT, Eq(V("x"), C(1))),
                   PropNewBinop(PROP_IMPLY, Pred("P", {V("x"), V("y")}),
                                PropNewQuant(PROP_FORALL, Id("i"), "i", CZ(),
                                             Eq(V("i"), V("x")))))));
  ExprPtr value(App("f", {C(2)}));
  substProp(p.get(), Id("x"), value.get());
  ExprPtr x(V("x"));
  EXPECT_FALSE(Used_ExprVal_in_Prop(p.get(), x.get())) << Text(p.get());
  ExprPtr y(V("y"));
  EXPECT_TRUE(Used_ExprVal_in_Prop(p.get(), y.get()));
  // Finding f(2) shows that the value was put in, not merely that x was removed.
  ExprPtr fx(App("f", {C(2)}));
  EXPECT_TRUE(Used_ExprVal_in_Prop(p.get(), fx.get()));
}

TEST_F(SubstTest, EveryAtomKind) {
  // Builds the same four atoms around a given variable name, so the list for x must equal the list
  // for q once x is replaced by q.
  auto atoms = [&](const char *v) {
    SepList *list = nullptr;
    list = SepListPrepend(SPred("Q", {V(v), C(1)}), list);
    list = SepListPrepend(SepNewArr(V(v), NimbratypeInt(0), V(v), V(v)), list);
    list = SepListPrepend(SepNewUndefDataAt(V(v), NimbratypeInt(0)), list);
    list = SepListPrepend(Cell(V(v), Add(V(v), C(1))), list);
    return list;
  };
  SepList *list = atoms("x");
  SepList *want = atoms("q");
  ExprPtr value(V("q"));
  substSep(list, Id("x"), value.get());
  // Runs while either list has nodes, so a difference in length stops at the assertion before a
  // null node is advanced.
  for (SepList *n = list, *w = want; n != nullptr || w != nullptr; n = n->next, w = w->next) {
    ASSERT_TRUE(n != nullptr && w != nullptr);
    EXPECT_TRUE(SepEqual(n->sep, w->sep)) << Text(n->sep);
  }
  SepListFree(list);
  SepListFree(want);
}

TEST_F(SubstTest, PolyTypeVariables) {
  int32_t t = TypeVar("T");
  struct Case {
    const char *name;
    std::function<PolyType *()> type;
    std::function<PolyType *()> want;
  };
  // T is replaced by the type TZ() builds. The applied form with no arguments and the bare
  // reference must both end as that plain type.
  const Case cases[] = {
      {"AppliedToNothing", [&] { return TVar(t); }, [&] { return TZ(); }},
      {"BareReference", [&] { return PolyTypeNewRef(t); }, [&] { return TZ(); }},
      {"InsideList", [&] { return TListOf(TVar(t)); }, [&] { return TListOf(TZ()); }},
      {"InsideArrow", [&] { return PolyTypeNewArrow(TVar(t), TListOf(TVar(t))); },
       [&] { return PolyTypeNewArrow(TZ(), TListOf(TZ())); }},
      {"OtherTypeStays", [&] { return TListOf(TNat()); }, [&] { return TListOf(TNat()); }},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    PolyType *type = c.type();
    PolyType *want = c.want();
    PolyType *z = TZ();
    // Passed by address because the variable can be the whole type, in which case the root
    // changes.
    substPolyType(&type, t, z);
    EXPECT_TRUE(PolyTypeEqual(type, want)) << Text(type);
    PolyTypeFree(type);
    PolyTypeFree(want);
    PolyTypeFree(z);
  }
}

// Fatal paths: a non-application value for an applied variable, and damaged tags.
class SubstDeathTest : public SubstTest {};

TEST_F(SubstDeathTest, FatalMessages) {
  struct Case {
    const char *name;
    std::function<void()> body;
    const char *message;
  };
  const Case cases[] = {
      {"ComplexFunction",
       [&] {
         // x has an argument here, so its value must supply a function head, which the constant 3
         // cannot; for a bare x the same value is accepted.
         ExprVal *term = App("x", {V("b")});
         ExprPtr value(C(3));
         substExprVal(&term, Id("x"), value.get());
       },
       "Complex function"},
      {"ComplexFunctionInAtom",
       [&] {
         // The same rule holds for an argument of an atom: a + 1 is an operator term, not an
         // application.
         SepList *list = SepListPrepend(SPred("Q", {App("x", {C(1)})}), nullptr);
         ExprPtr value(Add(V("a"), C(1)));
         substSep(list, Id("x"), value.get());
       },
       "Complex function"},
      {"DamagedTerm",
       [&] {
         ExprVal *term = C(1);
         // Overwriting the tag of a well-formed node is how these rows reach the error for an
         // unhandled kind; the rows below do the same for the other trees.
         term->tag = 99;
         ExprPtr value(C(3));
         substExprVal(&term, Id("x"), value.get());
       },
       "Not implemented in substExprVal()"},
      {"DamagedProp",
       [&] {
         Prop *p = PropNewTrue();
         p->tag = 42;
         ExprPtr value(C(3));
         substProp(p, Id("x"), value.get());
       },
       "Not implemented in substProp()"},
      {"DamagedAtom",
       [&] {
         SepList *list = SepListPrepend(SPred("Q", {}), nullptr);
         list->sep->tag = 17;
         ExprPtr value(C(3));
         substSep(list, Id("x"), value.get());
       },
       "Not implemented in substSep()"},
      {"DamagedType",
       [&] {
         PolyType *t = TZ();
         t->tag = 9;
         PolyType *z = TZ();
         substPolyType(&t, 5, z);
       },
       "Not implemented in substPolyType()"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // The fatal error ends the process, so the bodies run in a child and do not free the trees
    // they build.
    ChildResult r = RunPlainInChild(c.body);
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.err, std::string("fatal error: ") + c.message + "\n");
  }
}

}  // namespace
