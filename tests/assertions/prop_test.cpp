// Propositions and separation atoms: equality, predicate instantiation,
// substitution under quantifiers, the lists and the atom constructors.
#include "assertions/prop.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "assertions/assertion.h"
#include "assertions/lower_spec.h"
#include "assertions/nameless.h"
#include "compiler/logic_type.h"
#include "semantics/nimbratype.h"
#include "tests/assertions/logic_fixture.h"

namespace {

using PropTest = LogicEnvTest;
using PropDeathTest = LogicEnvTest;
using SepTest = LogicEnvTest;
using SepDeathTest = LogicEnvTest;

// Compares pairs of propositions that differ in one respect. Binder names do not matter because a
// quantifier stores its variable as an index: forall x. x = 0 and forall y. y = 0 both have the
// body #0 = 0. The binder's type, the operator and the type arguments do matter.
TEST_F(PropTest, Equality) {
  struct Case {
    const char *name;
    // The sides are functions, so a proposition is built when its row runs and is then owned by
    // that row alone.
    std::function<Prop *()> a, b;
    bool want;
  };
  const Case cases[] = {
      {"BinderNamesDoNotCount",
       [&] { return PropNewQuant(PROP_FORALL, Id("x"), "x", CZ(), Eq(V("x"), C(0))); },
       [&] { return PropNewQuant(PROP_FORALL, Id("y"), "y", CZ(), Eq(V("y"), C(0))); }, true},
      {"BinderTypesDo",
       [&] { return PropNewQuant(PROP_FORALL, Id("x"), "x", CZ(), Eq(V("x"), C(0))); },
       [&] { return PropNewQuant(PROP_FORALL, Id("x"), "x", CNat(), Eq(V("x"), C(0))); }, false},
      {"QuantifierOperators",
       [&] { return PropNewQuant(PROP_FORALL, Id("x"), "x", CZ(), PropNewTrue()); },
       [&] { return PropNewQuant(PROP_EXISTS, Id("x"), "x", CZ(), PropNewTrue()); }, false},
      {"ConnectivesCompareBothSides",
       [&] { return PropNewBinop(PROP_AND, PropNewTrue(), Pred("P", {V("x")})); },
       [&] { return PropNewBinop(PROP_AND, PropNewTrue(), Pred("P", {V("y")})); }, false},
      {"NegationsOfEqualProps", [&] { return PropNewUnop(PROP_NOT, Eq(V("x"), C(1))); },
       [&] { return PropNewUnop(PROP_NOT, Eq(V("x"), C(1))); }, true},
      {"ComparisonOperators", [&] { return PropNewCompare(PROP_LE, V("x"), C(1)); },
       [&] { return PropNewCompare(PROP_LT, V("x"), C(1)); }, false},
      {"PointerTests", [&] { return PropNewPtrTest(PROP_IS_NULL, V("p")); },
       [&] { return PropNewPtrTest(PROP_NOT_NULL, V("p")); }, false},
      {"PredicateTypeArguments",
       [&] { return PropNewPred(Id("P"), Types({TZ()}), List({V("x")})); },
       [&] { return PropNewPred(Id("P"), Types({TNat()}), List({V("x")})); }, false},
      {"TrueAgainstFalse", [] { return PropNewTrue(); }, [] { return PropNewFalse(); }, false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    PropPtr a(c.a()), b(c.b());
    EXPECT_EQ(PropositionCheckEqual(a.get(), b.get()), c.want);
    // Equality has to give the same answer with the sides swapped.
    EXPECT_EQ(PropositionCheckEqual(b.get(), a.get()), c.want);
    PropPtr copy(PropDeepCopy(a.get()));
    EXPECT_TRUE(PropositionCheckEqual(copy.get(), a.get()));
    // The dumps are compared as well because equality ignores binder names, and a copy that lost
    // one would pass the check above.
    EXPECT_EQ(D(copy.get()), D(a.get()));
  }
  PropPtr t(PropNewTrue());
  // Null equals null but no proposition, in either position.
  EXPECT_TRUE(PropositionCheckEqual(nullptr, nullptr));
  EXPECT_FALSE(PropositionCheckEqual(t.get(), nullptr));
  EXPECT_FALSE(PropositionCheckEqual(nullptr, t.get()));
}

TEST_F(PropTest, QuantifiersCloseTheirVariable) {
  // forall x. (x = 0 /\ exists y. x = y): x is #0 at the body's top and #1
  // under the inner quantifier.
  Prop *inner = PropNewQuant(PROP_EXISTS, Id("y"), "y", CZ(), Eq(V("x"), V("y")));
  // The inner quantifier is built first, while x is still a free name. The outer constructor then
  // has to go through the finished inner one and count the binder it crosses, which turns that x
  // into #1 while y stays #0.
  PropPtr p(PropNewQuant(PROP_FORALL, Id("x"), "x", CZ(),
                         PropNewBinop(PROP_AND, Eq(V("x"), C(0)), inner)));
  EXPECT_EQ(D(p.get()),
            "forall x : Z\n"
            "  and\n"
            "    eq\n      app #0\n      const 0\n"
            "    exists y : Z\n"
            "      eq\n        app #1\n        app #0\n");
}

// Builds quantifiers whose binder type is an annotation type that has to be translated first.
TEST_F(PropTest, QuantifierFromAnnotationType) {
  // The body mentions l and m. The bound l becomes #0, while m stays a free name in the dump.
  PropPtr p(PropNewQuantAnnot(PROP_FORALL, Id("l"), "l",
                              AtypeNewApp(EnvPolyTypeList(&env.tables), EnvPolyTypeZ(&env.tables)),
                              Eq(V("l"), V("m"))));
  EXPECT_EQ(D(p.get()), "forall l : list Z\n  eq\n    app #0\n    app m\n");

  // A unification variable bound to Z translates as Z.
  Atype *var = AtypeNewUnifVarCopyName("T", KindStar());
  Atype *z = EnvPolyTypeZ(&env.tables);
  // After unification the variable stands for Z. The test then drops its own reference to z, and
  // the variable must still lead to the type.
  AtypeUnifyChecked(var, z);
  AtypeRelease(z);
  // The variable is handed over to the quantifier, so the test does not release it.
  // AnnotTypeToPolyType, in contrast, leaves its argument with the caller.
  PropPtr q(PropNewQuantAnnot(PROP_EXISTS, Id("n"), "n", var, PropNewTrue()));
  EXPECT_EQ(D(q.get()), "exists n : Z\n  true\n");
}

// The translation gives a type when the annotation is fully known and null otherwise. One unbound
// variable is enough: list T yields null, not a partly translated type.
TEST_F(PropTest, AnnotTypeToPolyType) {
  struct Case {
    const char *name;
    std::function<Atype *()> type;
    const char *want;  // null: no type
  };
  const Case cases[] = {
      {"Constant", [&] { return EnvPolyTypeZ(&env.tables); }, "Z"},
      {"Application",
       [&] { return AtypeNewApp(EnvPolyTypeList(&env.tables), EnvPolyTypeZ(&env.tables)); },
       "list Z"},
      {"Arrow",
       [&] { return AtypeNewArrow(EnvPolyTypeZ(&env.tables), EnvPolyTypeProp(&env.tables)); },
       "Z -> Prop"},
      {"UnboundVariable", [] { return AtypeNewUnifVarCopyName("T", KindStar()); }, nullptr},
      {"UnboundArgument",
       [&] { return AtypeNewApp(EnvPolyTypeList(&env.tables), AtypeNewUnifVarCopyName("T", KindStar())); },
       nullptr},
      {"Null", [] { return nullptr; }, nullptr},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    Atype *type = c.type();
    PolyType *poly = AnnotTypeToPolyType(type);
    if (c.want == nullptr) {
      EXPECT_EQ(poly, nullptr);
    } else {
      EXPECT_EQ(dump::PolyText(poly, &env), c.want);
    }
    // Rows without a result reach this call with null, and the Null row also passes null to
    // AtypeRelease, so both functions have to accept it.
    PolyTypeFree(poly);
    AtypeRelease(type);
  }
}

// Replacing a predicate name can change the head of a predicate. With the pattern P and the
// replacement Q a, the proposition P x becomes Q a x: the replacement's arguments go before the
// existing ones.
TEST_F(PropTest, PredicateInstantiation) {
  struct Case {
    const char *name;
    std::function<Prop *()> prop;
    std::function<ExprVal *()> pattern, replacement;
    const char *want;
  };
  // Type arguments come from the replacement if it has some, so P [Z] turns into Q [nat], and
  // otherwise the predicate keeps its own. A pattern that has arguments never changes the head,
  // even when it names the predicate. A constant cannot be a head, so P P with P replaced by 1
  // becomes P 1.
  const Case cases[] = {
      {"ArgumentFreePatternReheads", [&] { return Pred("P", {V("x")}); }, [&] { return V("P"); },
       [&] { return App("Q", {V("a")}); }, "pred Q\n  app a\n  app x\n"},
      {"ReplacementTypeArgumentsWin",
       [&] { return PropNewPred(Id("P"), Types({TZ()}), List({V("x")})); },
       [&] { return V("P"); }, [&] { return TApp("Q", {TNat()}, {V("a")}); },
       "pred Q [nat]\n  app a\n  app x\n"},
      {"OwnTypeArgumentsStay",
       [&] { return PropNewPred(Id("P"), Types({TZ()}), List({V("x")})); },
       [&] { return V("P"); }, [&] { return V("Q"); }, "pred Q [Z]\n  app x\n"},
      {"PatternWithArgumentsOnlySubstitutesArguments",
       [&] { return Pred("P", {App("f", {V("x")})}); }, [&] { return App("f", {V("x")}); },
       [&] { return V("z"); }, "pred P\n  app z\n"},
      {"PatternNamingThePredicateWithArguments", [&] { return Pred("P", {V("x")}); },
       [&] { return App("P", {V("x")}); }, [&] { return V("Q"); }, "pred P\n  app x\n"},
      {"ArgumentsAreSubstitutedToo", [&] { return Pred("P", {V("P")}); }, [&] { return V("P"); },
       [&] { return App("Q", {V("a")}); }, "pred Q\n  app a\n  app Q\n    app a\n"},
      {"NonApplicationReplacement", [&] { return Pred("P", {V("P")}); }, [&] { return V("P"); },
       [] { return C(1); }, "pred P\n  const 1\n"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    ExprPtr pattern(c.pattern()), replacement(c.replacement());
    // The substitution takes over the proposition and returns the result, while pattern and
    // replacement stay with the caller and are freed by their own holders.
    PropPtr p(PropSubst(c.prop(), pattern.get(), replacement.get()));
    EXPECT_EQ(D(p.get()), c.want);
  }
  // The same rule re-heads a separation predicate.
  SepPtr s(SPred("P", {V("x")}));
  ExprPtr pattern(V("P")), replacement(App("Q", {V("a")}));
  // The atom is edited in place, which is why the return value can be ignored here.
  SepSubst(s.get(), pattern.get(), replacement.get());
  EXPECT_EQ(D(s.get()), "sep_pred Q\n  app a\n  app x\n");
}

// Covers replacement below a binder, replacement of a bound index where there is no binder, and
// descent through negation and disjunction.
TEST_F(PropTest, SubstitutionUnderQuantifiers) {
  // A locally closed pattern is replaced inside the body.
  PropPtr p(PropNewQuant(PROP_FORALL, Id("y"), "y", CZ(), Eq(V("x"), V("y"))));
  ExprPtr x(V("x")), five(C(5));
  // The free x is replaced in the body, while the bound y remains #0 and cannot be confused with
  // it.
  PropSubst(p.get(), x.get(), five.get());
  EXPECT_EQ(D(p.get()), "forall y : Z\n  eq\n    const 5\n    app #0\n");

  // A bound pattern works where no binder intervenes.
  PropPtr top(Eq(Bound(0), V("z")));
  ExprPtr bound(Bound(0));
  // No quantifier lies between the root and the index, so #0 means the same in the pattern and in
  // the proposition.
  PropSubst(top.get(), bound.get(), five.get());
  EXPECT_EQ(D(top.get()), "eq\n  const 5\n  app z\n");

  PropPtr nested(PropNewUnop(PROP_NOT, PropNewBinop(PROP_OR, PropNewFalse(), Eq(V("x"), C(1)))));
  PropSubst(nested.get(), x.get(), five.get());
  EXPECT_EQ(D(nested.get()), "not\n  or\n    false\n    eq\n      const 5\n      const 1\n");
}

// An index changes its meaning under a binder: #0 outside is #1 inside. The substitution does not
// shift indices, so it refuses a pattern or a replacement that contains one as soon as it has to
// enter a quantifier.
TEST_F(PropDeathTest, SubstitutionUnderABinderNeedsLocallyClosedTerms) {
  struct Case {
    const char *name;
    bool bound_pattern;
  };
  // The quantifier sits on the right of a conjunction, so the check must also work below the root.
  // Its body holds #1, which points past the quantifier to what #0 means outside it.
  const Case cases[] = {{"BoundPattern", true}, {"BoundReplacement", false}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // The statement runs in a child process that is expected to exit with code 1, so the terms
    // built in it are not freed.
    EXPECT_EXIT(
        {
          Prop *p = PropNewBinop(PROP_AND, PropNewTrue(),
                                 PropNewQuant(PROP_FORALL, Id("y"), "y", CZ(), Eq(Bound(1), V("y"))));
          ExprVal *bound = Bound(0);
          ExprVal *five = C(5);
          if (c.bound_pattern) {
            PropSubst(p, bound, five);
          } else {
            PropSubst(p, five, bound);
          }
        },
        testing::ExitedWithCode(1), "substitution under a binder needs locally closed terms");
  }
}

// A type replacement has to reach the binder's type, the type arguments of a predicate and those
// of a term inside a pointer test. The same proposition is then searched for terms.
TEST_F(PropTest, TypeSubstitutionAndOccurrence) {
  PropPtr p(PropNewQuant(
      PROP_FORALL, Id("y"), "y", CZ(),
      PropNewBinop(PROP_IMPLY, PropNewPred(Id("P"), Types({TZ()}), List({V("y")})),
                   PropNewPtrTest(PROP_NOT_NULL, TApp("f", {TZ()}, {V("x")})))));
  PolyType *z = TZ(), *nat = TNat();
  PropSubstPolyType(p.get(), z, nat);
  EXPECT_EQ(D(p.get()),
            "forall y : nat\n"
            "  imply\n"
            "    pred P [nat]\n      app #0\n"
            "    not_null\n      app f [nat]\n        app x\n");
  // The proposition is still used and finally freed after this point, so the substitution must not
  // leave it relying on the caller's nat.
  PolyTypeFree(z);
  PolyTypeFree(nat);

  // The third term is a variable whose id is that of nat, a type which now occurs in the
  // proposition.
  ExprPtr x(V("x")), f(V("f")), ztype(ExprValNewVar(static_cast<int32_t>(kAtypeNat)));
  EXPECT_TRUE(Used_ExprVal_in_Prop(p.get(), x.get()));  // inside the quantifier body
  // f occurs as the head of f [nat] x, but the bare f without arguments is a different term and is
  // not counted as used.
  EXPECT_FALSE(Used_ExprVal_in_Prop(p.get(), f.get()));
  EXPECT_FALSE(Used_ExprVal_in_Prop(p.get(), ztype.get()));  // not in binder or argument types
  PropPtr t(PropNewTrue());
  EXPECT_FALSE(Used_ExprVal_in_Prop(t.get(), x.get()));
  // A null proposition uses nothing.
  EXPECT_FALSE(Used_ExprVal_in_Prop(nullptr, x.get()));
}

std::string DumpProps(PropList *list, SymbolEnv *env) { return DumpPropList(list, env); }

// Exercises the list operations on unshared lists, mostly checking contents, order and which list
// head comes back.
TEST_F(PropTest, PropLists) {
  // The propositions are predicates without arguments, so two calls give equal but separate nodes.
  auto X = [&] { return Pred("x", {}); };
  auto Y = [&] { return Pred("y", {}); };
  {
    SCOPED_TRACE("ConcatDedup");
    PropList *first = PropListPrepend(X(), PropListPrepend(Y(), PropListPrepend(X(), nullptr)));
    PropList *second = PropListPrepend(X(), nullptr);
    // For each proposition in the second list, one equal entry is taken out of the first, and the
    // second is then appended. Here x, y, x loses its first x, and the result is y, x followed by
    // x. The duplicate that remains shows that this is not a full removal of repeats.
    PropList *joined = PropListConcatDedup(first, second);
    EXPECT_EQ(DumpProps(joined, &env), "pred y\npred x\npred x\n");
    // Joining a list with itself returns it unchanged, so it neither empties the list nor links it
    // into a ring.
    EXPECT_EQ(PropListConcatDedup(joined, joined), joined);
    PropListFree(joined);
  }
  {
    SCOPED_TRACE("ConcatDedupEmptiesTheFirst");
    PropList *first = PropListPrepend(X(), nullptr);
    PropList *second = PropListPrepend(X(), PropListPrepend(Y(), nullptr));
    // The single x of the first list is removed, so nothing is left to put in front and the result
    // is the second list itself.
    EXPECT_EQ(PropListConcatDedup(first, second), second);
    EXPECT_EQ(DumpProps(second, &env), "pred x\npred y\n");
    PropListFree(second);
  }
  {
    SCOPED_TRACE("RemoveEqualRemovesOnlyTheFirst");
    PropList *list = PropListPrepend(Y(), PropListPrepend(X(), PropListPrepend(X(), nullptr)));
    PropPtr x(X());
    // The head may be the node that goes, so the returned list has to replace the old pointer.
    list = PropListRemoveEqual(list, x.get());
    EXPECT_EQ(DumpProps(list, &env), "pred y\npred x\n");
    EXPECT_EQ(PropListRemoveEqual(nullptr, x.get()), nullptr);
    // A null proposition matches nothing, and the list comes back as it was.
    EXPECT_EQ(PropListRemoveEqual(list, nullptr), list);
    PropList *all = PropListPrepend(Y(), PropListPrepend(X(), nullptr));
    // The list y, x loses both entries and becomes null. The list of propositions to remove stays
    // with the caller, who frees it below.
    list = PropListRemoveAll(list, all);
    EXPECT_EQ(list, nullptr);
    PropListFree(all);
  }
  {
    SCOPED_TRACE("UnlinkConcatEqualCopy");
    PropList *list = PropListPrepend(X(), PropListPrepend(Y(), nullptr));
    PropList *node = list->next;
    // Unlinking takes the node out without freeing it and clears its next pointer. The caller then
    // owns it as a list of one and can append it again.
    list = PropListUnlink(node, list);
    EXPECT_EQ(node->next, nullptr);
    EXPECT_EQ(DumpProps(list, &env), "pred x\n");
    list = PropListConcat(list, node);
    // Appending a list to itself must return it as it stands, since linking its end to its own
    // head would make a loop.
    EXPECT_EQ(PropListConcat(list, list), list);
    EXPECT_EQ(PropListConcat(nullptr, list), list);
    EXPECT_EQ(PropListConcat(list, PropListEmpty()), list);
    PropList *copy = PropListDeepCopy(list);
    EXPECT_TRUE(PropListEqual(list, copy));
    EXPECT_TRUE(PropListEqual(nullptr, nullptr));
    // The copy without its head has one entry fewer, so lists of different lengths are unequal.
    EXPECT_FALSE(PropListEqual(list, copy->next));
    PropList *reordered = PropListPrepend(Y(), PropListPrepend(X(), nullptr));
    // For propositions the order counts, unlike the unordered comparison of separation lists.
    EXPECT_FALSE(PropListEqual(list, reordered));
    ExprPtr pattern(V("x")), replacement(V("z"));
    // Replacing x by z changes the head of the first predicate. The edit is made on the deep copy,
    // so the original list keeps its x.
    PropListSubst(copy, pattern.get(), replacement.get());
    EXPECT_EQ(DumpProps(copy, &env), "pred z\npred y\n");
    EXPECT_EQ(PropListDeepCopy(nullptr), nullptr);
    PropListFree(list);
    PropListFree(copy);
    PropListFree(reordered);
  }
}

// Two separation lists are equal if they hold equal atoms the same number of times, in whatever
// order.
TEST_F(SepTest, UnorderedEqualityIsMultisetEquality) {
  auto A = [&] { return SPred("A", {V("p")}); };
  auto B = [&] { return SepNewDataAt(V("q"), NimbratypeInt(0), C(1)); };
  struct Case {
    const char *name;
    std::function<SepList *()> a, b;
    bool want;
  };
  const Case cases[] = {
      {"Reordered", [&] { return SepListPrepend(A(), SepListPrepend(B(), nullptr)); },
       [&] { return SepListPrepend(B(), SepListPrepend(A(), nullptr)); }, true},
      {"DuplicatesCount", [&] { return SepListPrepend(A(), nullptr); },
       [&] { return SepListPrepend(A(), SepListPrepend(A(), nullptr)); }, false},
      {"BothEmpty", [] { return SepListEmpty(); }, [] { return SepListEmpty(); }, true},
      {"DifferentValues", [&] { return SepListPrepend(B(), nullptr); },
       [&] { return SepListPrepend(SepNewDataAt(V("q"), NimbratypeInt(0), C(2)), nullptr); },
       false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    SepList *a = c.a(), *b = c.b();
    // Both directions are checked because a one-sided search would accept one A against two: the
    // single A is found in the longer list, but the second A has no partner in the shorter one.
    EXPECT_EQ(SepListEqualUnordered(a, b), c.want);
    EXPECT_EQ(SepListEqualUnordered(b, a), c.want);
    SepListFree(a);
    SepListFree(b);
  }
}

// A lookup by address considers cells and arrays, but not predicates, whose arguments are not
// addresses of storage they own.
TEST_F(SepTest, FindByAddressSkipsPredicates) {
  SepList *list = SepListPrepend(
      SPred("P", {V("p")}),
      SepListPrepend(SepNewArr(V("a"), NimbratypeInt(1), V("l"), C(4)),
                     SepListPrepend(SepNewUndefDataAt(V("p"), NimbratypeInt(0)), nullptr)));
  ExprPtr p(V("p")), a(V("a")), q(V("q"));
  // The predicate at the front also has p as its argument, yet the result is the third node, the
  // undefined cell at p.
  EXPECT_EQ(SepListFindByAddr(list, p.get()), list->next->next);
  EXPECT_EQ(SepListFindByAddr(list, a.get()), list->next);
  EXPECT_EQ(SepListFindByAddr(list, q.get()), nullptr);
  SepList *preds = SepListPrepend(SPred("P", {V("p")}), nullptr);
  // With nothing but a predicate in the list the lookup finds nothing, even though the argument
  // matches.
  EXPECT_EQ(SepListFindByAddr(preds, p.get()), nullptr);
  EXPECT_EQ(DumpSepList(list, &env),
            "sep_pred P\n  app p\n"
            "arr U32\n  app a\n  app l\n  const 4\n"
            "undef_data_at I32\n  app p\n");
  // The node to remove comes first and the list second, and the returned head replaces the old
  // one. Taking out the middle node joins the predicate to the cell behind it.
  list = SepListRemove(list->next, list);
  EXPECT_EQ(DumpSepList(list, &env), "sep_pred P\n  app p\nundef_data_at I32\n  app p\n");
  SepListFree(list);
  SepListFree(preds);
}

// A cell keeps a store type derived from the C type, so an enum is stored as I32.
TEST_F(SepTest, ConstructorsRequireScalarStorage) {
  SepPtr s(SepNewDataAt(V("p"), NimbratypeEnum(3), V("v")));
  EXPECT_EQ(D(s.get()), "data_at I32\n  app p\n  app v\n");
  SepPtr copy(SepDeepCopy(s.get()));
  EXPECT_TRUE(SepEqual(copy.get(), s.get()));
  SepPtr other(SepNewDataAt(V("p"), NimbratypeInt(1), V("v")));
  // The address and the value are the same here. The atoms differ because one stores I32 and the
  // other U32.
  EXPECT_FALSE(SepEqual(other.get(), s.get()));
  EXPECT_FALSE(SepEqual(other.get(), nullptr));
  EXPECT_TRUE(SepEqual(nullptr, nullptr));
}

// Applies a term and a type replacement to one atom of each kind and then repeats them on a deep
// copy.
TEST_F(SepTest, SubstitutionCopiesAndTypes) {
  SepList *list = SepListPrepend(
      SepNewArr(V("x"), NimbratypeInt(0), TApp("l", {TZ()}, {V("x")}), V("n")),
      SepListPrepend(SepNewDataAt(Add(V("x"), C(4)), NimbratypeInt64(0), V("x")),
                     SepListPrepend(SepNewUndefDataAt(V("x"), NimbratypePointer(NimbratypeVoid())),
                                    SepListPrepend(SPred("P", {V("x")}), nullptr))));
  // The copy is taken before the edits, so it still holds x and Z while the list is changed.
  SepList *copy = SepListDeepCopy(list);
  ExprPtr x(V("x")), y(V("y"));
  SepListSubst(list, x.get(), y.get());
  PolyType *z = TZ(), *nat = TNat();
  // In the array value l [Z] x, the term step has already given l [Z] y and this step makes it l
  // [nat] y.
  SepListSubstPolyType(list, z, nat);
  EXPECT_EQ(DumpSepList(list, &env),
            "arr I32\n  app y\n  app l [nat]\n    app y\n  app n\n"
            "data_at I64\n  add\n    app y\n    const 4\n  app y\n"
            "undef_data_at PTR\n  app y\n"
            "sep_pred P\n  app y\n");
  // If the copy shared terms with the list, the edits would show in both and the two would compare
  // equal.
  EXPECT_FALSE(SepListEqualUnordered(list, copy));
  SepListSubst(copy, x.get(), y.get());
  SepListSubstPolyType(copy, z, nat);
  // The same two edits on the copy bring the lists together again.
  EXPECT_TRUE(SepListEqualUnordered(list, copy));
  EXPECT_EQ(SepSubst(nullptr, x.get(), y.get()), nullptr);
  PolyTypeFree(z);
  PolyTypeFree(nat);
  SepListFree(list);
  SepListFree(copy);
}

// Covers C types that have no scalar store type and atoms with an unknown tag.
TEST_F(SepDeathTest, Failures) {
  // A struct has no single stored value, so a plain cell cannot be made for it. A missing C type
  // is refused with a message of its own.
  EXPECT_EXIT(SepNewDataAt(V("p"), NimbratypeStruct(3), V("v")), testing::ExitedWithCode(1),
              "Non-scalar StoreCType requires a record or array storage predicate");
  EXPECT_EXIT(SepNewUndefDataAt(V("p"), nullptr), testing::ExitedWithCode(1),
              "Missing C type for StoreCType");
  struct Case {
    const char *name;
    std::function<void(Sep *)> run;
    const char *message;
  };
  // The substitution is called with a null pattern and replacement, so the tag has to be rejected
  // before either is used.
  const Case cases[] = {
      {"Copy", [](Sep *s) { SepDeepCopy(s); }, "SepDeepCopy: unknown separation tag 4"},
      {"Free", [](Sep *s) { SepFree(s); }, "SepFree: unknown separation tag 4"},
      {"Subst", [](Sep *s) { SepSubst(s, nullptr, nullptr); }, "SepSubst: unknown separation tag 4"},
      {"SubstPolyType",
       [](Sep *s) {
         PolyType *t = PolyTypeApp(kAtypeZ, nullptr);
         SepSubstPolyType(s, t, t);
       },
       "SepSubstPolyType: unknown separation tag 4"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // The atom is built normally and then given tag 4, all inside the child that is expected to
    // exit.
    EXPECT_EXIT(
        {
          Sep *s = SepNewPred(1, nullptr, nullptr);
          s->tag = 4;
          c.run(s);
        },
        testing::ExitedWithCode(1), c.message);
  }
  Sep *a = SepNewPred(1, nullptr, nullptr);
  Sep *b = SepNewPred(1, nullptr, nullptr);
  a->tag = b->tag = 4;
  // Comparing atoms of an unknown kind returns false, whereas the other operations stop the
  // program.
  EXPECT_FALSE(SepEqual(a, b));
  // The real tag has to be put back because SepFree would exit on tag 4.
  a->tag = b->tag = SEP_PRED;
  SepFree(a);
  SepFree(b);
}

// Two lists sharing a tail, as two paths after a split: whatever edits one
// leaves the other as it was, and both free cleanly in either order.
TEST_F(PropTest, SharedTailsStayApart) {
  auto X = [&] { return Pred("x", {}); };
  auto Y = [&] { return Pred("y", {}); };
  // An equality of a term with itself, which PropListDropTrivialEqualities removes.
  auto Trivial = [&] { return PropNewCompare(PROP_EQ, V("a"), V("a")); };
  ExprPtr x(V("x")), z(V("z"));
  // A separate proposition equal to x. Removal matches by equality, so it need not be a node of
  // the list.
  PropPtr shared_x(X());
  struct Case {
    const char *name;
    std::function<PropList *(PropList *)> edit;
    const char *edited;
  };
  // The edited list is y, x, x, y, of which everything after the first y is shared. RemoveEqual
  // takes out the first x, giving y, x, y. The list reads the same backwards, so the Reverse row
  // checks the sharing and not the order. Own changes no contents and just ends the sharing.
  const Case cases[] = {
      {"Concat", [&](PropList *l) { return PropListConcat(l, PropListPrepend(Y(), nullptr)); },
       "pred y\npred x\npred x\npred y\npred y\n"},
      {"RemoveEqual", [&](PropList *l) { return PropListRemoveEqual(l, shared_x.get()); },
       "pred y\npred x\npred y\n"},
      {"Subst", [&](PropList *l) { return PropListSubst(l, x.get(), z.get()); },
       "pred y\npred z\npred z\npred y\n"},
      {"Reverse", [&](PropList *l) { return AtomListReverse(l); },
       "pred y\npred x\npred x\npred y\n"},
      {"Own", [&](PropList *l) { return PropListOwn(l); }, "pred y\npred x\npred x\npred y\n"},
  };
  // Both orders of freeing are run, because a node with the wrong number of holders may be freed
  // too early in one order and not in the other.
  for (bool mine_first : {true, false}) {
    for (const Case &c : cases) {
      SCOPED_TRACE(std::string(c.name) + (mine_first ? ", freed first" : ", freed last"));
      PropList *tail = PropListPrepend(X(), PropListPrepend(X(), PropListPrepend(Y(), nullptr)));
      // PropListShare gives the tail a second holder. The other list takes that share, and the
      // list to be edited takes the original reference on the next line.
      PropList *other = PropListPrepend(X(), PropListShare(tail));
      PropList *mine = PropListPrepend(Y(), tail);
      // The first node belongs to this list alone, but a shared node further down is enough for
      // the list not to count as its own.
      EXPECT_FALSE(PropListIsOwn(mine));
      const std::string before = DumpProps(other, &env);
      mine = c.edit(mine);
      EXPECT_EQ(DumpProps(mine, &env), c.edited);
      EXPECT_TRUE(PropListIsOwn(mine));
      // The contents recorded before the edit must still be there, even where the edit touched the
      // shared part.
      EXPECT_EQ(DumpProps(other, &env), before);
      EXPECT_TRUE(PropListIsOwn(other)) << "the edited list gave its share back";
      if (mine_first) PropListFree(mine);
      PropListFree(other);
      if (!mine_first) PropListFree(mine);
    }
  }
  {
    SCOPED_TRACE("DropTrivialEqualities");
    PropList *tail = PropListPrepend(Trivial(), PropListPrepend(X(), nullptr));
    PropList *other = PropListShare(tail);
    // The node to drop is the shared head itself. The edited list moves on to x, while the other
    // holder keeps the equality in front.
    PropList *mine = PropListDropTrivialEqualities(tail);
    EXPECT_EQ(DumpProps(mine, &env), "pred x\n");
    EXPECT_EQ(PropListEqual(other, mine), false);
    // The second node of the other list must still be the predicate x after the edit.
    EXPECT_EQ(other->next->prop->tag, static_cast<uint32_t>(PROP_KIND_PRED));
    PropListFree(mine);
    PropListFree(other);
  }
  {
    SCOPED_TRACE("CopySharingFactsThenRewriteABinder");
    Assertion *first = AssertionNew();
    first->prop_list = PropListPrepend(X(), nullptr);
    Assertion *second = AssertionCopySharingFacts(first);
    // The copied assertion starts with the very same list, not an equal one, so the rewrite below
    // has shared nodes to deal with.
    EXPECT_EQ(second->prop_list, first->prop_list);
    // Rewriting x to z in the second assertion has to separate its facts first, or the first
    // assertion would show z as well.
    second = AsrtSubstFreeVar(second, Id("x"), z.get());
    EXPECT_EQ(DumpProps(second->prop_list, &env), "pred z\n");
    EXPECT_EQ(DumpProps(first->prop_list, &env), "pred x\n");
    AssertionFree(first);
    AssertionFree(second);
  }
}

TEST_F(PropDeathTest, Failures) {
  // The translation returns null for an unbound unification variable, and the quantifier
  // constructor turns that into a fatal error, as a binder must have a type.
  EXPECT_EXIT(PropNewQuantAnnot(PROP_FORALL, Id("x"), "x", AtypeNewUnifVarCopyName("T", KindStar()),
                                PropNewTrue()),
              testing::ExitedWithCode(1), "quantifier binder type is unresolved");
  EXPECT_EXIT(PropNewQuant(PROP_FORALL, Id("x"), "x", nullptr, PropNewTrue()),
              testing::ExitedWithCode(1), "untyped closed term binder");
  // A quantified type variable is different from an unbound one: the translation itself stops
  // instead of returning null.
  EXPECT_EXIT(AnnotTypeToPolyType(AtypeNewQuantVar("A", KindStar())), testing::ExitedWithCode(1),
              "Unexpected quantified type variable in concrete type translation");
  struct Case {
    const char *name;
    std::function<void(Prop *)> run;
    const char *message;
  };
  // Tag 8 is outside the known kinds. The null arguments are enough because the tag is to be
  // rejected before they matter.
  const Case cases[] = {
      {"Equal",
       [](Prop *p) {
         // Another Prop: one compared with itself is equal without a look.
         Prop *q = PropNewUnop(PROP_NOT, PropNewTrue());
         // Both sides carry tag 8, so a difference of tags cannot settle the comparison and the
         // unknown kind has to be noticed.
         q->tag = 8;
         PropositionCheckEqual(p, q);
       },
       "PropositionCheckEqual: unknown proposition type 8"},
      {"Subst", [](Prop *p) { PropSubst(p, nullptr, nullptr); }, "unknown proposition type 8"},
      {"SubstPolyType",
       [](Prop *p) {
         // The same type serves as both pattern and replacement, since the call is expected to
         // exit before it changes anything.
         PolyType *t = PolyTypeApp(kAtypeZ, nullptr);
         PropSubstPolyType(p, t, t);
       },
       "unknown proposition type 8"},
      {"Used", [](Prop *p) { Used_ExprVal_in_Prop(p, nullptr); },
       "Used_ExprVal_in_Prop: unknown proposition type 8"},
      {"Free", [](Prop *p) { PropFree(p); }, "PropFree: unknown proposition type 8"},
  };
  // Node pointers taken from a shared list would be lost by making it one's
  // own; the caller makes it its own before it looks for the node.
  EXPECT_EXIT(
      {
        PropList *tail = PropListPrepend(PropNewTrue(), nullptr);
        PropList *other = PropListShare(tail);
        PropListUnlink(tail, PropListPrepend(PropNewTrue(), tail));
        PropListFree(other);
      },
      testing::ExitedWithCode(1), "a shared fact list edited by node");
  // The tag is changed after a normal construction, inside the child, so the broken node never
  // exists in the parent.
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EXIT(
        {
          Prop *p = PropNewUnop(PROP_NOT, PropNewTrue());
          p->tag = 8;
          c.run(p);
        },
        testing::ExitedWithCode(1), c.message);
  }
}

}  // namespace
