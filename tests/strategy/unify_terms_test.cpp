// Unification of terms, types and propositions, equality under source
// equalities, the occurrence tests and the checks on candidate mappings.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "SymExec/SymExec/LocalList.h"
#include "common/memory.h"
#include "semantics/ctype.h"
#include "strategy/unify.h"
#include "tests/common/child_run.h"
#include "tests/strategy/unify_fixture.h"

namespace {

// Exercises the unifier's entry points one by one, mostly through tables whose rows hold lambdas
// that build the operands, so each loop pass works on trees of its own. In the unification tests
// the first operand is the pattern: names that are keys of the mapping can be solved, other names
// stand for themselves. Keys makes a mapping with unbound keys, Bind and BindType give a key its
// value beforehand, and Binding turns the outcome into text for comparison. Later tests leave
// solving aside: they check the equality closure, the comparison of two mappings, and the searches
// for a variable that decide whether a binding stays local to one atom.
class UnifyTermsTest : public UnifyFixture {};

// Each row unifies t against s with v as the only unknown. Most tags have a row that matches and a
// near miss that differs in one part outside the unknown, such as the operator, the field, the
// element type or the arity, so a failure points at the comparison of that part.
TEST_F(UnifyTermsTest, UnifyExprValPerTag) {
  FloatValue one{};
  // The row lambdas take the addresses of these two values and run only in the loop below, so both
  // must live until the test ends. The second starts as a copy of the first, which leaves the
  // numeric payload as the sole difference between them.
  one.kind = FP_KIND_FP32;
  one.value.f32 = 1.0f;
  FloatValue two = one;
  two.value.f32 = 2.0f;
  struct Case {
    const char *name;
    std::function<ExprVal *()> t;
    std::function<ExprVal *()> s;
    bool want;
    const char *v;  // the binding of v afterwards
  };
  // In FieldAddressBindsBase both fields are 5, so the bases are unified and v becomes p; with 6
  // on the right the field alone rules the match out. The last rows fix what counts as an unknown:
  // a bare v takes the whole of g(1), but v applied to an argument does not, a term with a loose
  // Bound(0) is refused, and a key that appears only in the source, as in a against v, is not
  // solved backwards.
  const Case cases[] = {
      {"ConstEqual", [&] { return C(3); }, [&] { return C(3); }, true, "unbound"},
      {"ConstDiffers", [&] { return C(3); }, [&] { return C(4); }, false, "unbound"},
      {"FloatEqual", [&] { return ExprValNewFloatConst(&one); },
       [&] { return ExprValNewFloatConst(&one); }, true, "unbound"},
      {"FloatDiffers", [&] { return ExprValNewFloatConst(&one); },
       [&] { return ExprValNewFloatConst(&two); }, false, "unbound"},
      {"RealEqual", [&] { return ExprValNewRealLit(RealLitNew("1.5")); },
       [&] { return ExprValNewRealLit(RealLitNew("1.5")); }, true, "unbound"},
      {"RealDiffers", [&] { return ExprValNewRealLit(RealLitNew("1.5")); },
       [&] { return ExprValNewRealLit(RealLitNew("2.5")); }, false, "unbound"},
      {"SizeofEqual", [&] { return ExprValNewSizeOf(NimbratypeInt(0)); },
       [&] { return ExprValNewSizeOf(NimbratypeInt(0)); }, true, "unbound"},
      {"SizeofDiffers", [&] { return ExprValNewSizeOf(NimbratypeInt(0)); },
       [&] { return ExprValNewSizeOf(NimbratypeInt64(0)); }, false, "unbound"},
      {"FieldAddressBindsBase", [&] { return ExprValNewFieldAddr(V("v"), 5); },
       [&] { return ExprValNewFieldAddr(V("p"), 5); }, true, "p"},
      {"FieldAddressOtherField", [&] { return ExprValNewFieldAddr(V("v"), 5); },
       [&] { return ExprValNewFieldAddr(V("p"), 6); }, false, "unbound"},
      {"PointerOffsetBindsIndex",
       [&] { return ExprValNewPtrOffset(V("p"), V("v"), NimbratypeInt(0)); },
       [&] { return ExprValNewPtrOffset(V("p"), C(2), NimbratypeInt(0)); }, true, "2"},
      {"PointerOffsetOtherElement",
       [&] { return ExprValNewPtrOffset(V("p"), V("v"), NimbratypeInt(0)); },
       [&] { return ExprValNewPtrOffset(V("p"), C(2), NimbratypeInt64(0)); }, false, "unbound"},
      {"UnaryBinds", [&] { return ExprValNewUnop(EXPR_UNOP_NEG, V("v")); },
       [&] { return ExprValNewUnop(EXPR_UNOP_NEG, C(4)); }, true, "4"},
      {"UnaryOtherOperator", [&] { return ExprValNewUnop(EXPR_UNOP_NEG, V("v")); },
       [&] { return ExprValNewUnop(EXPR_UNOP_BNOT, C(4)); }, false, "unbound"},
      {"BinaryBinds", [&] { return Add(V("v"), C(1)); }, [&] { return Add(V("a"), C(1)); }, true,
       "a"},
      {"BinaryOtherOperator", [&] { return Add(V("v"), C(1)); },
       [&] { return ExprValNewBinop(EXPR_BINOP_SUB, V("a"), C(1)); }, false, "unbound"},
      {"BinaryRightSideMustUnify", [&] { return Add(V("v"), C(1)); },
       [&] { return Add(V("a"), C(2)); }, false, "unbound"},
      {"IndexBinds", [&] { return ExprValNewIndex(V("l"), V("v")); },
       [&] { return ExprValNewIndex(V("l"), C(0)); }, true, "0"},
      {"ApplicationWithTypeArguments", [&] { return TApp("g", {TZ()}, {V("v")}); },
       [&] { return TApp("g", {TZ()}, {C(8)}); }, true, "8"},
      {"ApplicationOtherTypeArgument", [&] { return TApp("g", {TZ()}, {V("v")}); },
       [&] { return TApp("g", {TNat()}, {C(8)}); }, false, "unbound"},
      {"ApplicationOtherHead", [&] { return App("g", {V("v")}); },
       [&] { return App("h", {C(8)}); }, false, "unbound"},
      {"ApplicationOtherArity", [&] { return App("g", {V("v")}); },
       [&] { return App("g", {C(8), C(9)}); }, false, "unbound"},
      {"TimeCost", [&] { return ExprValNewTimeCost(); }, [&] { return ExprValNewTimeCost(); },
       true, "unbound"},
      {"StringEqual", [&] { return ExprValNewStringLit("ab"); },
       [&] { return ExprValNewStringLit("ab"); }, true, "unbound"},
      {"StringDiffers", [&] { return ExprValNewStringLit("ab"); },
       [&] { return ExprValNewStringLit("ac"); }, false, "unbound"},
      {"StringNullAgainstText", [&] { return ExprValNewStringLit(nullptr); },
       [&] { return ExprValNewStringLit(""); }, false, "unbound"},
      {"TagsDiffer", [&] { return C(1); }, [&] { return ExprValNewTimeCost(); }, false,
       "unbound"},
      {"KeyBindsWholeTerm", [&] { return V("v"); }, [&] { return App("g", {C(1)}); }, true,
       "g(1)"},
      {"KeyRefusesOpenTerm", [&] { return V("v"); }, [&] { return Add(Bound(0), C(1)); }, false,
       "unbound"},
      {"AppliedKeyIsNoUnknown", [&] { return App("v", {C(1)}); }, [&] { return V("a"); }, false,
       "unbound"},
      {"SourceVariableIsNoUnknown", [&] { return V("a"); }, [&] { return V("v"); }, false,
       "unbound"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // A new mapping for every row keeps the binding made by one row from turning the next into a
    // comparison. The scratch mapping is empty, so any binding the row expects has to be found in
    // m.
    MappingPtr m(Keys({Id("v")}));
    MappingPtr scratch(intMappingNew());
    ExprPtr t(c.t());
    ExprPtr s(c.s());
    EXPECT_EQ(unifyExprVal(t.get(), s.get(), m.get(), scratch.get()), c.want ? 1 : 0);
    // The binding is compared only after a match. In rows that expect 0 the text "unbound" is not
    // tested, so they say nothing about what a failed attempt leaves in the mapping.
    if (c.want) { EXPECT_EQ(Binding(m.get(), Id("v")), c.v); }
  }
}

// A key that already has a value is compared, not bound again, whichever of the two mappings holds
// it. With v = 7, the pattern v + v matches 7 + 7 and fails against 8 + 8.
TEST_F(UnifyTermsTest, BoundKeysAndScratchCompareValues) {
  struct Case {
    const char *name;
    bool in_scratch;
    uint64_t source;
    bool want;
  };
  const Case cases[] = {
      {"BoundKeyEqual", false, 7, true},
      {"BoundKeyDiffers", false, 8, false},
      {"ScratchEqual", true, 7, true},
      {"ScratchDiffers", true, 8, false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    MappingPtr m(Keys({}));
    MappingPtr scratch(intMappingNew());
    // Only one of the mappings receives v and the other stays empty, so a row cannot pass through
    // a lookup in the wrong one.
    Bind(c.in_scratch ? scratch.get() : m.get(), Id("v"), C(7));
    ExprPtr t(Add(V("v"), V("v")));
    ExprPtr s(Add(C(c.source), C(c.source)));
    EXPECT_EQ(unifyExprVal(t.get(), s.get(), m.get(), scratch.get()), c.want ? 1 : 0);
  }
  // An unbound scratch key has nothing to compare with.
  MappingPtr m(Keys({}));
  MappingPtr scratch(Keys({Id("v")}));
  ExprPtr t(V("v"));
  ExprPtr s(C(1));
  // An unbound v in m would simply take the 1, as KeyBindsWholeTerm shows for g(1). The same
  // unbound key in the scratch mapping gives 0, so the two mapping arguments cannot be swapped.
  EXPECT_EQ(unifyExprVal(t.get(), s.get(), m.get(), scratch.get()), 0);
  // A variable used twice needs the same term twice.
  MappingPtr twice(Keys({Id("v")}));
  // No single term can be both 1 and 2, so v + v against 1 + 2 fails whichever side is unified
  // first.
  ExprPtr tt(Add(V("v"), V("v")));
  ExprPtr st(Add(C(1), C(2)));
  EXPECT_EQ(unifyExprVal(tt.get(), st.get(), twice.get(), scratch.get()), 0);
}

// Type variables are solved through the same kind of mapping as terms, keyed by the id of T. Both
// ways of writing a lone variable, TVar and a plain reference, count as the unknown.
TEST_F(UnifyTermsTest, UnifyPolyType) {
  int32_t t = TypeVar("T");
  struct Case {
    const char *name;
    std::function<PolyType *()> p;
    std::function<PolyType *()> q;
    bool want;
    const char *binding;
  };
  // InsideApplication peels list off both sides and leaves T against nat. T applied to Z is not
  // solved against list(Z): a variable with arguments is no unknown, so T never becomes list.
  // ReferenceAgainstEmptyApplication requires a reference to Z and the type built by TZ to be
  // equal although they are built differently, with no variable involved.
  const Case cases[] = {
      {"BareVariableBinds", [&] { return TVar(t); }, [&] { return TListOf(TZ()); }, true,
       "list(Z )"},
      {"BareReferenceBinds", [&] { return PolyTypeNewRef(t); }, [&] { return TZ(); }, true, "Z"},
      {"InsideApplication", [&] { return TListOf(TVar(t)); }, [&] { return TListOf(TNat()); },
       true, "nat"},
      {"InsideArrow", [&] { return PolyTypeNewArrow(TVar(t), TZ()); },
       [&] { return PolyTypeNewArrow(TNat(), TZ()); }, true, "nat"},
      {"ArrowAgainstApplication", [&] { return PolyTypeNewArrow(TVar(t), TZ()); },
       [&] { return TListOf(TZ()); }, false, "unbound"},
      {"VariableAppliedToArgumentsStays", [&] { return PolyTypeApp(t, Types({TZ()})); },
       [&] { return TListOf(TZ()); }, false, "unbound"},
      {"OtherConstructor", [&] { return TListOf(TVar(t)); }, [&] { return TZ(); }, false,
       "unbound"},
      {"ReferenceAgainstEmptyApplication", [&] { return PolyTypeNewRef(kAtypeZ); },
       [&] { return TZ(); }, true, "unbound"},
      {"ReferenceOtherConstant", [&] { return PolyTypeNewRef(kAtypeZ); },
       [&] { return TNat(); }, false, "unbound"},
      {"OpenTypeRefused", [&] { return TVar(t); }, [&] { return TListOf(TBound(0)); }, false,
       "unbound"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    MappingPtr m(Keys({t}));
    // These types have no owning pointer and are freed by hand at the end of the pass. The checks
    // in between are EXPECT, which carries on after a failure; an ASSERT would leave the function
    // before the frees.
    PolyType *p = c.p();
    PolyType *q = c.q();
    EXPECT_EQ(unifyPolyType(p, q, m.get()), c.want ? 1 : 0);
    if (c.want) { EXPECT_EQ(Binding(m.get(), t), c.binding); }
    PolyTypeFree(p);
    PolyTypeFree(q);
  }
  // Once bound, the variable compares.
  MappingPtr m(Keys({t}));
  // T keeps the value Z through both calls below, so list(T) matches list(Z) and then fails
  // against list(nat). The pattern p is used twice, which also relies on unification leaving its
  // operands intact.
  BindType(m.get(), t, TZ());
  PolyType *p = TListOf(TVar(t));
  PolyType *z = TListOf(TZ());
  PolyType *nat = TListOf(TNat());
  EXPECT_EQ(unifyPolyType(p, z, m.get()), 1);
  EXPECT_EQ(unifyPolyType(p, nat, m.get()), 0);
  PolyTypeFree(p);
  PolyTypeFree(z);
  PolyTypeFree(nat);
}

// Propositions must agree in kind and operator before their terms matter: v <= 3 against a <= 3
// binds v to a, while v <= 3 against a < 3 fails. Nothing is weakened on the way, so a maybe-null
// test does not match a not-null test even on the same pointer p.
TEST_F(UnifyTermsTest, UnifyProp) {
  struct Case {
    const char *name;
    std::function<Prop *()> p;
    std::function<Prop *()> q;
    bool want;
    const char *v;
  };
  // The quantifier rows name the binder i on the left and j on the right, so a match has to pair
  // the binders instead of comparing names: i = v against j = 5 pairs i with j and gives v = 5.
  // Binder types Z and nat do not pair. In KeyRefusesTheBoundVariable v could only become j, which
  // means nothing outside its quantifier, so the result is 0.
  const Case cases[] = {
      {"TrueTrue", [] { return PropNewTrue(); }, [] { return PropNewTrue(); }, true, "unbound"},
      {"TrueFalse", [] { return PropNewTrue(); }, [] { return PropNewFalse(); }, false,
       "unbound"},
      {"PointerTestSameOperator", [&] { return PropNewPtrTest(PROP_NOT_NULL, V("v")); },
       [&] { return PropNewPtrTest(PROP_NOT_NULL, V("p")); }, true, "p"},
      {"PointerTestsOtherOperator", [&] { return PropNewPtrTest(PROP_NOT_NULL, V("v")); },
       [&] { return PropNewPtrTest(PROP_IS_NULL, V("p")); }, false, "unbound"},
      {"PointerTestsMaybeAgainstNot", [&] { return PropNewPtrTest(PROP_MAYBE_NULL, V("p")); },
       [&] { return PropNewPtrTest(PROP_NOT_NULL, V("p")); }, false, "unbound"},
      {"ComparisonBinds", [&] { return PropNewCompare(PROP_LE, V("v"), C(3)); },
       [&] { return PropNewCompare(PROP_LE, V("a"), C(3)); }, true, "a"},
      {"ComparisonOtherOperator", [&] { return PropNewCompare(PROP_LE, V("v"), C(3)); },
       [&] { return PropNewCompare(PROP_LT, V("a"), C(3)); }, false, "unbound"},
      {"Negation", [&] { return PropNewUnop(PROP_NOT, Eq(V("v"), C(1))); },
       [&] { return PropNewUnop(PROP_NOT, Eq(C(2), C(1))); }, true, "2"},
      {"ConnectiveOtherOperator",
       [&] { return PropNewBinop(PROP_AND, PropNewTrue(), Eq(V("v"), C(1))); },
       [&] { return PropNewBinop(PROP_OR, PropNewTrue(), Eq(C(2), C(1))); }, false, "unbound"},
      {"QuantifierSameBinderType",
       [&] { return PropNewQuant(PROP_FORALL, Id("i"), "i", CZ(), Eq(V("i"), V("v"))); },
       [&] { return PropNewQuant(PROP_FORALL, Id("j"), "j", CZ(), Eq(V("j"), C(5))); }, true,
       "5"},
      {"QuantifierOtherBinderType",
       [&] { return PropNewQuant(PROP_FORALL, Id("i"), "i", CZ(), Eq(V("i"), V("v"))); },
       [&] { return PropNewQuant(PROP_FORALL, Id("j"), "j", CNat(), Eq(V("j"), C(5))); }, false,
       "unbound"},
      {"KeyRefusesTheBoundVariable",
       [&] { return PropNewQuant(PROP_FORALL, Id("i"), "i", CZ(), Eq(V("v"), C(0))); },
       [&] { return PropNewQuant(PROP_FORALL, Id("j"), "j", CZ(), Eq(V("j"), C(0))); }, false,
       "unbound"},
      {"Predicate", [&] { return TPropPred("P", {TZ()}, {V("v")}); },
       [&] { return TPropPred("P", {TZ()}, {C(1)}); }, true, "1"},
      {"PredicateOtherHead", [&] { return Pred("P", {V("v")}); },
       [&] { return Pred("R", {C(1)}); }, false, "unbound"},
      {"KindsDiffer", [&] { return Eq(V("v"), C(1)); }, [&] { return Pred("P", {C(1)}); },
       false, "unbound"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // As in the term test, v is the only unknown. The binders i and j are deliberately not keys
    // here, so pairing them must not depend on the caller having listed them.
    MappingPtr m(Keys({Id("v")}));
    MappingPtr scratch(intMappingNew());
    PropPtr p(c.p());
    PropPtr q(c.q());
    EXPECT_EQ(unifyProp(p.get(), q.get(), m.get(), scratch.get()), c.want ? 1 : 0);
    if (c.want) { EXPECT_EQ(Binding(m.get(), Id("v")), c.v); }
  }
}

TEST_F(UnifyTermsTest, ExprEqualUnderEqualities) {
  // a == b, c == b, b == d + 1, q == r: the list is newest first.
  auto equalities = [&] {
    // Every call builds a new list, which the caller releases with unifyEqualityListFree. Prepend
    // returns the new head, so its result has to be stored back each time or the entry is lost.
    UnifyEquality *e = nullptr;
    e = unifyEqualityPrepend(V("a"), V("b"), e);
    e = unifyEqualityPrepend(V("c"), V("b"), e);
    e = unifyEqualityPrepend(V("b"), Add(V("d"), C(1)), e);
    e = unifyEqualityPrepend(V("q"), V("r"), e);
    return e;
  };
  struct Case {
    const char *name;
    std::function<ExprVal *()> t1;
    std::function<ExprVal *()> t2;
    bool with_equalities;
    bool want;
  };
  // The equalities form two groups: a, b, c and d + 1 on one side, q and r on the other. So a
  // equals c through the shared b, and c equals d + 1 in two steps, but a never reaches q. Terms
  // that no equality lists as a whole are compared part by part: a + q against c + r holds because
  // a meets c and q meets r. Operators, fields, element types and type arguments must still be the
  // same.
  const Case cases[] = {
      {"EqualTerms", [&] { return App("g", {C(1)}); }, [&] { return App("g", {C(1)}); }, false,
       true},
      {"NoEqualities", [&] { return V("a"); }, [&] { return V("b"); }, false, false},
      {"OneStep", [&] { return V("a"); }, [&] { return V("b"); }, true, true},
      {"OneStepBackwards", [&] { return V("b"); }, [&] { return V("a"); }, true, true},
      {"ClosureThroughSharedSide", [&] { return V("a"); }, [&] { return V("c"); }, true, true},
      {"ClosureToCompoundTerm", [&] { return V("c"); }, [&] { return Add(V("d"), C(1)); }, true,
       true},
      {"Unconnected", [&] { return V("a"); }, [&] { return V("q"); }, true, false},
      {"DescentIntoBinary", [&] { return Add(V("a"), V("q")); },
       [&] { return Add(V("c"), V("r")); }, true, true},
      {"DescentOtherOperator", [&] { return Add(V("a"), V("q")); },
       [&] { return ExprValNewBinop(EXPR_BINOP_MUL, V("c"), V("r")); }, true, false},
      {"DescentIntoApplication", [&] { return App("g", {V("a"), V("r")}); },
       [&] { return App("g", {V("c"), V("q")}); }, true, true},
      {"ApplicationOtherTypeArguments", [&] { return TApp("h", {TZ()}, {V("a")}); },
       [&] { return TApp("h", {TNat()}, {V("c")}); }, true, false},
      {"DescentIntoFieldAddress", [&] { return ExprValNewFieldAddr(V("a"), 3); },
       [&] { return ExprValNewFieldAddr(V("c"), 3); }, true, true},
      {"FieldAddressOtherField", [&] { return ExprValNewFieldAddr(V("a"), 3); },
       [&] { return ExprValNewFieldAddr(V("c"), 4); }, true, false},
      {"DescentIntoPointerOffset",
       [&] { return ExprValNewPtrOffset(V("q"), V("a"), NimbratypeInt(0)); },
       [&] { return ExprValNewPtrOffset(V("r"), V("c"), NimbratypeInt(0)); }, true, true},
      {"PointerOffsetOtherElement",
       [&] { return ExprValNewPtrOffset(V("q"), V("a"), NimbratypeInt(0)); },
       [&] { return ExprValNewPtrOffset(V("r"), V("c"), NimbratypeInt64(0)); }, true, false},
      {"DescentIntoIndexAndUnary",
       [&] { return ExprValNewIndex(V("q"), ExprValNewUnop(EXPR_UNOP_NEG, V("a"))); },
       [&] { return ExprValNewIndex(V("r"), ExprValNewUnop(EXPR_UNOP_NEG, V("c"))); }, true,
       true},
      {"OtherTagsNo", [&] { return C(1); }, [&] { return C(2); }, true, false},
      {"SizeofNo", [&] { return ExprValNewSizeOf(NimbratypeInt(0)); },
       [&] { return ExprValNewSizeOf(NimbratypeInt64(0)); }, true, false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // A null list stands for having no equalities, in which case only equal terms compare equal.
    // The list is made inside the loop because it is freed at the end of each pass.
    UnifyEquality *e = c.with_equalities ? equalities() : nullptr;
    ExprPtr t1(c.t1());
    ExprPtr t2(c.t2());
    EXPECT_EQ(exprEqualUnderEqualities(t1.get(), t2.get(), e), c.want ? 1 : 0);
    unifyEqualityListFree(e);
  }
  // A cycle of equalities ends.
  UnifyEquality *cycle = unifyEqualityPrepend(V("a"), V("b"), nullptr);
  cycle = unifyEqualityPrepend(V("b"), V("a"), cycle);
  ExprPtr a(V("a"));
  ExprPtr z(V("z"));
  // From a the equalities lead to b and from b back to a, and z is on neither side. A search that
  // did not remember the terms it had visited would go round without end instead of returning 0.
  EXPECT_EQ(exprEqualUnderEqualities(a.get(), z.get(), cycle), 0);
  unifyEqualityListFree(cycle);
}

// Of the four propositions two are collected. The <= is no equality, and f1 == f2 is left out
// because its sides are floating. Since c == 4 was added last, it is at the head, followed by a ==
// b.
TEST_F(UnifyTermsTest, CollectedEqualitiesLeaveOutFloatingOnes) {
  AssertionPtr source(AssertionNew());
  AssertionAddProp(source.get(), Eq(V("a"), V("b")));
  AssertionAddProp(source.get(), PropNewCompare(PROP_LE, V("a"), V("c")));
  AssertionAddProp(source.get(), Eq(Fp("f1"), Fp("f2")));
  AssertionAddProp(source.get(), Eq(V("c"), C(4)));
  UnifyEquality *e = unifyCollectEqualities(source.get(), &env);
  // ASSERT is used before each dereference, so that a list that is too short ends the test with a
  // failure instead of a null access.
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(Text(e->left) + " == " + Text(e->right), "c == 4");  // newest first
  ASSERT_NE(e->next, nullptr);
  EXPECT_EQ(Text(e->next->left) + " == " + Text(e->next->right), "a == b");
  EXPECT_EQ(e->next->next, nullptr);
  unifyEqualityListFree(e);
}

TEST_F(UnifyTermsTest, MappingsAgree) {
  int32_t t = TypeVar("T");
  struct Case {
    const char *name;
    std::function<void(intMapping *, intMapping *)> fill;
    bool want;
  };
  // Agreement covers the set of keys as well as their values. A key without a value still counts:
  // it disagrees with the same key bound to 1, and also with a mapping that lacks the key
  // altogether, as w shows in the two ExtraKey rows.
  const Case cases[] = {
      {"BothEmpty", [](intMapping *, intMapping *) {}, true},
      {"SameUnbound",
       [&](intMapping *a, intMapping *b) {
         intMappingInsert(Id("v"), nullptr, a);
         intMappingInsert(Id("v"), nullptr, b);
       },
       true},
      {"SameTerms",
       [&](intMapping *a, intMapping *b) {
         // The two g(1) terms are separate trees, so agreement has to come from their structure
         // and not from shared pointers.
         Bind(a, Id("v"), App("g", {C(1)}));
         Bind(b, Id("v"), App("g", {C(1)}));
       },
       true},
      {"OtherTerms",
       [&](intMapping *a, intMapping *b) {
         Bind(a, Id("v"), C(1));
         Bind(b, Id("v"), C(2));
       },
       false},
      {"BoundAgainstUnbound",
       [&](intMapping *a, intMapping *b) {
         Bind(a, Id("v"), C(1));
         intMappingInsert(Id("v"), nullptr, b);
       },
       false},
      {"ExtraKeyInSecond",
       [&](intMapping *a, intMapping *b) {
         Bind(a, Id("v"), C(1));
         Bind(b, Id("v"), C(1));
         intMappingInsert(Id("w"), nullptr, b);
       },
       false},
      {"ExtraKeyInFirst",
       [&](intMapping *a, intMapping *b) {
         intMappingInsert(Id("w"), nullptr, a);
         (void)b;
       },
       false},
      {"SameTypes",
       [&](intMapping *a, intMapping *b) {
         BindType(a, t, TListOf(TZ()));
         BindType(b, t, TListOf(TZ()));
       },
       true},
      {"OtherTypes",
       [&](intMapping *a, intMapping *b) {
         BindType(a, t, TListOf(TZ()));
         BindType(b, t, TListOf(TNat()));
       },
       false},
      {"TypeAgainstTerm",
       [&](intMapping *a, intMapping *b) {
         // The same id holds the type Z in one mapping and the term 1 in the other. The kind of
         // value has to be checked before the contents, since the two cannot be compared as the
         // same thing.
         BindType(a, t, TZ());
         Bind(b, t, C(1));
       },
       false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    MappingPtr a(intMappingNew());
    MappingPtr b(intMappingNew());
    c.fill(a.get(), b.get());
    EXPECT_EQ(mappingsAgree(a.get(), b.get()), c.want ? 1 : 0);
    // The arguments are swapped to show that the answer is symmetric. A comparison that walked
    // only the keys of its first argument would accept v against v and w in one direction and miss
    // the extra key.
    EXPECT_EQ(mappingsAgree(b.get(), a.get()), c.want ? 1 : 0);
  }
}

// One table over every place the occurrence tests look at; x occurs once in
// each row's structure, y nowhere.
TEST_F(UnifyTermsTest, OccurrenceTests) {
  int32_t t = TypeVar("T");
  int32_t x = Id("x");
  struct Case {
    const char *name;
    // Takes the id to look for and returns the answer of the occurrence test under trial. The
    // structure is built again on each call, so a row can be asked about x and then about y.
    std::function<int32_t(int32_t)> mentions;  // by id
  };
  // This helper and the three after it wrap a builder into a search by id. The builder is captured
  // by value because the parameter is gone once the helper returns, while the resulting function
  // is called only in the loop at the end.
  auto term = [&](std::function<ExprVal *()> make) {
    return [this, make](int32_t id) {
      ExprPtr e(make());
      return exprValMentionsVar(e.get(), id);
    };
  };
  auto prop = [&](std::function<Prop *()> make) {
    return [this, make](int32_t id) {
      PropPtr p(make());
      return propMentionsVar(p.get(), id);
    };
  };
  auto sep = [&](std::function<Sep *()> make) {
    return [this, make](int32_t id) {
      SepPtr s(make());
      return sepMentionsVar(s.get(), id);
    };
  };
  auto fp = [&](std::function<FPSpec *()> make) {
    return [this, make](int32_t id) {
      FPSpec *s = make();
      // The answer is saved before the specification is freed by hand, as there is no owning
      // pointer for it here.
      int32_t r = fpSpecMentionsVar(s, id);
      FPSpecFree(s);
      return r;
    };
  };
  auto branch = [&](std::function<void(Assertion *)> fill) {
    return [this, fill](int32_t id) {
      Assertion *a = AssertionNew();
      fill(a);
      // An empty assertion is put in front of the filled one, so the search must go past the head
      // of the list to find x. The list pointer releases both assertions.
      AssertionListPtr list(AssertionListPrepend(AssertionNew(), AssertionListPrepend(a, nullptr)));
      return assertionListMentionsVar(list.get(), id);
    };
  };
  // A specification whose Require mentions x (and whose Ensure does not).
  auto spec_with = [&](bool in_require) {
    // calloc leaves every field that is not set below at zero, and the three binder lists are then
    // initialised as empty. With no binders, nothing in the specification can bind the x placed in
    // its conditions.
    FuncSpec *s = static_cast<FuncSpec *>(calloc(1, sizeof(FuncSpec)));
    ClosedBinderListInit(&s->type_binders);
    ClosedBinderListInit(&s->with_binders);
    ClosedBinderListInit(&s->param_binders);
    Assertion *pre = AssertionNew();
    Assertion *post = AssertionNew();
    // Exactly one of the two conditions receives x == 1. Calling this once with true and once with
    // false makes a search that skips either condition fail one of the rows.
    AssertionAddProp(in_require ? pre : post, Eq(V("x"), C(1)));
    s->require = AssertionListPrepend(pre, nullptr);
    s->post.ensure = AssertionListPrepend(post, nullptr);
    s->name = xstrdup("spec");
    return s;
  };
  auto func_spec = [&](ExprVal *addr, FuncSpec *specs) {
    CType *result = CTypeBasic(CTYPE_INT);
    // Takes a reference for this function, given back by CTypeRelease below once the specification
    // has been created.
    result->references++;
    func_info info{};
    info.id = 1;
    info.name = const_cast<char *>("fn");
    info.result = result;
    info.specs = specs;
    // The info record lives on the stack and specs is freed straight afterwards, so the
    // specification returned must not point into either of them. A null specs is passed for the
    // row that places x in the function term.
    FPSpec *spec = CreateFPSpec(addr, &info);
    FuncSpecListFree(specs);
    CTypeRelease(result);
    return spec;
  };
  const Case cases[] = {
      {"TermVariable", term([&] { return V("x"); })},
      {"TermApplicationHead", term([&] { return App("x", {C(1)}); })},
      {"TermArgument", term([&] { return App("g", {C(1), V("x")}); })},
      {"TermTypeArgument", [&](int32_t id) {
         // The variable searched for here is the type variable T and not x. Since the loop asks
         // every row about x, the row answers that question by looking for t and passes any other
         // id, such as y, through unchanged.
         ExprPtr e(TApp("g", {TListOf(TVar(t))}, {C(1)}));
         return exprValMentionsVar(e.get(), id == x ? t : id);
       }},
      {"TermFieldAddress", term([&] { return ExprValNewFieldAddr(V("x"), 2); })},
      {"TermPointerOffset",
       term([&] { return ExprValNewPtrOffset(C(0), V("x"), NimbratypeInt(0)); })},
      {"TermIndex", term([&] { return ExprValNewIndex(V("l"), V("x")); })},
      {"TermUnaryBinary",
       term([&] { return ExprValNewUnop(EXPR_UNOP_NEG, Add(C(1), V("x"))); })},
      {"PropComparison", prop([&] { return PropNewCompare(PROP_LT, C(1), V("x")); })},
      {"PropPointerTest", prop([&] { return PropNewPtrTest(PROP_IS_NULL, V("x")); })},
      {"PropConnectives",
       prop([&] { return PropNewBinop(PROP_IFF, PropNewTrue(), PropNewUnop(PROP_NOT, Eq(V("x"), C(0)))); })},
      {"PropQuantifierBody",
       prop([&] { return PropNewQuant(PROP_EXISTS, Id("i"), "i", CZ(), Eq(V("i"), V("x"))); })},
      {"PropPredicateReference", prop([&] { return Pred("x", {C(1)}); })},
      {"PropPredicateArgument", prop([&] { return Pred("P", {V("x")}); })},
      {"PropPredicateTypeArgument", [&](int32_t id) {
         PropPtr p(TPropPred("P", {TVar(t)}, {C(1)}));
         return propMentionsVar(p.get(), id == x ? t : id);
       }},
      {"SepDataAtAddress", sep([&] { return Cell(V("x"), C(1)); })},
      {"SepDataAtValue", sep([&] { return Cell(V("p"), V("x")); })},
      {"SepUndefAddress", sep([&] { return SepNewUndefDataAt(V("x"), NimbratypeInt(0)); })},
      {"SepArrAddress", sep([&] { return SepNewArr(V("x"), NimbratypeInt(0), V("l"), C(3)); })},
      {"SepArrLength", sep([&] { return SepNewArr(V("p"), NimbratypeInt(0), V("l"), V("x")); })},
      {"SepArrValue", sep([&] { return SepNewArr(V("p"), NimbratypeInt(0), V("x"), C(3)); })},
      {"SepPredicateReference", sep([&] { return SPred("x", {C(1)}); })},
      {"SepPredicateArgument", sep([&] { return SPred("Q", {V("x")}); })},
      {"SepPredicateTypeArgument", [&](int32_t id) {
         SepPtr s(TPred("Q", {TVar(t)}, {C(1)}));
         return sepMentionsVar(s.get(), id == x ? t : id);
       }},
      {"FPSpecFunctionTerm", fp([&] { return func_spec(V("x"), nullptr); })},
      {"FPSpecRequire", fp([&] { return func_spec(V("p"), spec_with(true)); })},
      {"FPSpecEnsure", fp([&] { return func_spec(V("p"), spec_with(false)); })},
      {"FPSpecPredicateArgument",
       fp([&] { return CreateFPSpecPred(Id("S"), PolyTypeListNew(), List({V("x")})); })},
      {"FPSpecPredicateTypeArgument", [&](int32_t id) {
         FPSpec *s = CreateFPSpecPred(Id("S"), Types({TVar(t)}), List({C(1)}));
         int32_t r = fpSpecMentionsVar(s, id == x ? t : id);
         FPSpecFree(s);
         return r;
       }},
      {"ListProps", branch([&](Assertion *a) { AssertionAddProp(a, Eq(V("x"), C(1))); })},
      {"ListLocalValues", branch([&](Assertion *a) { Insert(Id("prog"), V("x"), a->local_list); })},
      {"ListSeps", branch([&](Assertion *a) { AssertionAddSep(a, Cell(V("p"), V("x"))); })},
      {"ListFPSpecs", branch([&](Assertion *a) {
         AddFPSpec(a, CreateFPSpecPred(Id("S"), PolyTypeListNew(), List({V("x")})));
       })},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.mentions(x), 1);
    // The question about y keeps a test that always answers 1 from passing. It also catches a
    // search that reports a hit for some other name in the structure.
    EXPECT_EQ(c.mentions(Id("y")), 0);
  }
}

// instantiationIsLocal over a target with P(v) as the atom solved.
TEST_F(UnifyTermsTest, InstantiationIsLocal) {
  // The mappings stand for the state before and after solving one atom. The result is 1 when each
  // variable newly bound by that step occurs in the atom and nowhere else in the target.
  struct Case {
    const char *name;
    std::function<void(Assertion *)> more;  // further contents of the target
    std::function<Prop *()> atom;
    std::function<void(intMapping *)> before;
    std::function<void(intMapping *)> after;
    bool want;
  };
  auto bind_v = [&](intMapping *m) { Bind(m, Id("v"), C(1)); };
  auto none = [](intMapping *) {};
  auto nothing = [](Assertion *) {};
  // In AlsoInATargetCell solving P(v) with v = 1 would also settle the contents of the cell at p,
  // so the step is not local. In BoundBeforeIsNotNew the same cell does no harm, because v had its
  // value already. A variable bound to itself or left unbound adds nothing, so those rows give 1
  // although v is in a cell. AbsentFromTheAtom gives 0 because v is bound without occurring in
  // P(1).
  const Case cases[] = {
      {"OnlyInTheAtom", nothing, [&] { return Pred("P", {V("v")}); }, none, bind_v, true},
      {"AlsoInATargetCell", [&](Assertion *a) { AssertionAddSep(a, Cell(V("p"), V("v"))); },
       [&] { return Pred("P", {V("v")}); }, none, bind_v, false},
      {"AlsoInAnotherProp", [&](Assertion *a) { AssertionAddProp(a, Eq(V("v"), C(2))); },
       [&] { return Pred("P", {V("v")}); }, none, bind_v, false},
      {"AlsoInALocalValue", [&](Assertion *a) { Insert(Id("prog"), V("v"), a->local_list); },
       [&] { return Pred("P", {V("v")}); }, none, bind_v, false},
      {"AlsoInASpecification",
       [&](Assertion *a) {
         AddFPSpec(a, CreateFPSpecPred(Id("S"), PolyTypeListNew(), List({V("v")})));
       },
       [&] { return Pred("P", {V("v")}); }, none, bind_v, false},
      {"AbsentFromTheAtom", nothing, [&] { return Pred("P", {C(1)}); }, none, bind_v, false},
      {"BoundBeforeIsNotNew", [&](Assertion *a) { AssertionAddSep(a, Cell(V("p"), V("v"))); },
       [&] { return Pred("P", {V("v")}); }, bind_v, bind_v, true},
      {"BoundToItself", [&](Assertion *a) { AssertionAddSep(a, Cell(V("p"), V("v"))); },
       [&] { return Pred("P", {C(1)}); }, none, [&](intMapping *m) { Bind(m, Id("v"), V("v")); },
       true},
      {"UnboundAfter", [&](Assertion *a) { AssertionAddSep(a, Cell(V("p"), V("v"))); },
       [&] { return Pred("P", {C(1)}); }, none, none, true},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    AssertionPtr target(AssertionNew());
    // The raw pointer is kept because the atom below must name the very proposition held by the
    // target. The target owns it after AssertionAddProp, so it is not freed here and the atom is
    // usable only while the target lives.
    Prop *atom_prop = c.atom();
    AssertionAddProp(target.get(), atom_prop);
    c.more(target.get());
    // Both mappings start with v as an unbound key, so the row's two callbacks alone decide
    // whether the binding counts as new.
    MappingPtr before(Keys({Id("v")}));
    MappingPtr after(Keys({Id("v")}));
    c.before(before.get());
    c.after(after.get());
    UnifyAtom atom{};
    atom.kind = UNIFY_ATOM_PROP;
    atom.prop = atom_prop;
    EXPECT_EQ(instantiationIsLocal(before.get(), after.get(), &atom, target.get()),
              c.want ? 1 : 0);
  }
}

// An atom or a specification as the one solved: the same variable in
// itself does not count, in another one of the same kind does.
TEST_F(UnifyTermsTest, InstantiationIsLocalForAtomsAndSpecifications) {
  AssertionPtr target(AssertionNew());
  AssertionAddSep(target.get(), SPred("Q", {V("v")}));
  AddFPSpec(target.get(), CreateFPSpecPred(Id("S"), PolyTypeListNew(), List({V("w")})));
  MappingPtr before(Keys({Id("v"), Id("w")}));
  // Each mapping for the state after a step has the same keys as before, v and w, with just one of
  // them given a value. The key that gets the value is left out of Keys and added by Bind.
  MappingPtr bound_v(Keys({Id("w")}));
  Bind(bound_v.get(), Id("v"), C(1));
  MappingPtr bound_w(Keys({Id("v")}));
  Bind(bound_w.get(), Id("w"), C(1));
  UnifyAtom sep{};
  sep.kind = UNIFY_ATOM_SEP;
  // The target holds one separating atom and one specification, so the head of each list is the
  // entry added above. Both atoms borrow their pointers from the target.
  sep.sep = target->sep_list->sep;
  UnifyAtom spec{};
  spec.kind = UNIFY_ATOM_FP_SPEC;
  spec.fp_spec = target->fp_spec_list->head->spec;
  // The variable v occurs only in Q and w only in S. Binding v is local to Q and binding w is
  // local to S, while the crossed pairs give 0, since the variable then occurs in the other entry
  // and not in the one solved.
  EXPECT_EQ(instantiationIsLocal(before.get(), bound_v.get(), &sep, target.get()), 1);
  EXPECT_EQ(instantiationIsLocal(before.get(), bound_w.get(), &sep, target.get()), 0);
  EXPECT_EQ(instantiationIsLocal(before.get(), bound_w.get(), &spec, target.get()), 1);
  EXPECT_EQ(instantiationIsLocal(before.get(), bound_v.get(), &spec, target.get()), 0);
}

}  // namespace
