// Properties of the locally nameless traversals over generated terms,
// propositions and assertions: opening a binder after closing the same
// variable gives back an equal structure, and closing a variable that does
// not occur changes nothing. The generated structures hold bound references
// of every index but the one being handled, so the walks must leave those
// alone.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "assertions/nameless.h"
#include "semantics/nimbratype.h"
#include "tests/assertions/logic_fixture.h"

namespace {

// Generates random terms, propositions and assertions and checks that closing and reopening gives
// back the structure saved beforehand. The generators call each other with a shrinking budget,
// which bounds the nesting, and with k, the index that the binder under test has at that place.
// Crossing a binder raises k by one. Type indices are separate and ignore k. All draws come from
// one generator, so an extra or missing draw changes what is built after it, and SetUp must have
// filled type_a and locals first.
class NamelessPropertyTest : public LogicEnvTest {
 protected:
  // The seed is fixed, so a failing round comes back on the next run. Each test gets its own
  // fixture object and starts again from the same seed.
  std::mt19937 rng{20261214};
  uint32_t type_a = 0;
  int32_t locals[2] = {0, 0};

  void SetUp() override {
    // The base class goes first, as the lines below register a type and draw ids in env.
    LogicEnvTest::SetUp();
    type_a = static_cast<uint32_t>(EnvNewAnonymousAtype("A", KindStar(), &env.tables)->id);
    locals[0] = EnvNextId(&env);
    locals[1] = EnvNextId(&env);
  }

  // Gives a number from 0 to n - 1. n must be positive, since the remainder by 0 is undefined.
  int Pick(int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); }

  // Any bound index but k: a binder inside (below k) or one further out.
  uint64_t OtherIndex(uint64_t k) {
    // For k = 2 this gives 0 or 1 from the first line and 3 or 4 from the second. For k = 0 the
    // first test fails before Pick(0) could be called, and the result is 1 or 2.
    if (k > 0 && Pick(2) == 0) return static_cast<uint64_t>(Pick(static_cast<int>(k)));
    return k + 1 + static_cast<uint64_t>(Pick(2));
  }

  // Type depth is always 0 for the type binder handled here.
  PolyType *Type(int budget) {
    // Without budget only the first three cases can be drawn. They have no parts, so the recursion
    // ends. The bound case starts at 1 because #0 is the binder being handled.
    switch (budget <= 0 ? Pick(3) : Pick(5)) {
      case 0:
        return TZ();
      case 1:
        return TVar(type_a);
      case 2:
        return TBound(1 + static_cast<uint64_t>(Pick(2)));
      case 3:
        return TListOf(Type(budget - 1));
      default:
        return PolyTypeNewArrow(Type(budget - 1), Type(budget - 1));
    }
  }

  ExprVal *Term(int budget, uint64_t k) {
    static const char *const kVars[] = {"x", "y", "z"};
    // An exhausted budget leaves only a constant, a variable or an index, so a term nests at most
    // budget levels above its leaves. No case binds a term variable, so k is passed on unchanged.
    switch (budget <= 0 ? Pick(3) : Pick(9)) {
      case 0:
        return C(static_cast<uint64_t>(Pick(10)));
      case 1:
        return V(kVars[Pick(3)]);
      case 2:
        return Bound(OtherIndex(k));
      case 3:
        return Add(Term(budget - 1, k), Term(budget - 1, k));
      case 4:
        return ExprValNewUnop(EXPR_UNOP_NEG, Term(budget - 1, k));
      case 5:
        return ExprValNewApp(Id("f"), Types({Type(1)}), List({Term(budget - 1, k), Term(budget - 1, k)}));
      case 6:
        return ExprValNewIndex(Term(budget - 1, k), Term(budget - 1, k));
      case 7:
        return ExprValNewFieldAddr(Term(budget - 1, k), 3);
      default:
        return ExprValNewTimeCost();
    }
  }

  Prop *Proposition(int budget, uint64_t k) {
    switch (budget <= 0 ? Pick(3) : Pick(8)) {
      case 0:
        return PropNewTrue();
      case 1:
        return PropNewCompare(Pick(6), Term(2, k), Term(2, k));
      case 2:
        return PropNewPred(Id("P"), Types({Type(1)}), List({Term(1, k)}));
      case 3:
        return PropNewBinop(Pick(4), Proposition(budget - 1, k), Proposition(budget - 1, k));
      case 4:
        return PropNewUnop(PROP_NOT, Proposition(budget - 1, k));
      case 5:
        return PropNewPtrTest(Pick(3), Term(2, k));
      default: {
        // The body sits one binder deeper; the bound id never occurs.
        CoreType *type = Pick(2) == 0 ? CZ() : CoreTypeNewFreeRef(type_a);
        return PropNewQuant(Pick(2), Id("unused"), "q", type, Proposition(budget - 1, k + 1));
      }
    }
  }

  Sep *Atom(uint64_t k) {
    switch (Pick(3)) {
      case 0:
        return SepNewDataAt(Term(2, k), NimbratypeInt(0), Term(2, k));
      case 1:
        return SepNewArr(Term(1, k), NimbratypeInt(0), Term(2, k), Term(1, k));
      default:
        return SepNewPred(Id("R"), Types({Type(1)}), List({Term(2, k)}));
    }
  }

  // The contents sit below the assertion's own binders, so the binder just
  // outside is index g + e + c there.
  Assertion *Branch() {
    Assertion *a = AssertionNew();
    // y is a context declaration and does not count towards k. x is left undeclared on purpose:
    // closing x would drop its declaration, opening would not restore it, and the dumps would
    // differ.
    DeclareIn(&a->context_binders, "y");
    if (Pick(2) == 0) DeclareIn(&a->given_vars, "g");
    // The assertion gets one or two open existentials, or one closed one, or none, but not both
    // kinds. With the given this puts k between 0 and 3.
    if (Pick(2) == 0) {
      DeclareIn(&a->exist_list, "e1");
      if (Pick(2) == 0) DeclareIn(&a->exist_list, "e2");
    } else if (Pick(2) == 0) {
      ClosedBinder b{};
      ClosedBinderInitTerm(&b, "c", CZ());
      ClosedBinderListAppend(&a->closed_exists, b);
    }
    uint64_t k = BinderGroupSize(&a->given_vars) + BinderGroupSize(&a->exist_list) +
                 ClosedBinderListSize(&a->closed_exists);
    // This loop runs down to 0 inclusive and adds one to three propositions. The next two stop
    // earlier and add none to two atoms and locals.
    for (int i = Pick(3); i >= 0; i--) AssertionAddProp(a, Proposition(3, k));
    for (int i = Pick(3); i > 0; i--) AssertionAddSep(a, Atom(k));
    // i is 2 or 1 here, so i - 1 selects a different local id in each pass and no id is inserted
    // twice.
    for (int i = Pick(3); i > 0; i--) Insert(locals[i - 1], Term(2, k), a->local_list);
    if (Pick(2) == 0) {
      ExprPtr addr(Term(2, k));
      Nimbratype *type = NimbratypeInt(0);
      AssertionAddCompoundLiteral(a, addr.get(), type, 1);
      NimbratypeFree(type);
    }
    if (Pick(2) == 0) {
      a->fp_spec_list = FPSpecListAppend(
          CreateFPSpecPred(Id("S"), Types({Type(1)}), List({Term(2, k)})), a->fp_spec_list);
    }
    return a;
  }
};

constexpr int kRounds = 150;

TEST_F(NamelessPropertyTest, TermsCloseThenOpen) {
  ExprPtr x(V("x"));
  for (int round = 0; round < kRounds; round++) {
    SCOPED_TRACE(round);
    // Generated for k = 0, the term holds no #0 of its own. After closing, each #0 comes from an
    // x, so opening puts x back in exactly those places.
    ExprPtr term(Term(4, 0));
    ExprPtr copy(ExprValDeepCopy(term.get()));
    // Closing takes the term over and returns the root, hence the release and the new owner. The
    // copy made before is the only record of the original.
    ExprPtr closed(ExprValClose(term.release(), Id("absent")));
    EXPECT_TRUE(ExprValEqual(closed.get(), copy.get()));
    closed.reset(ExprValClose(closed.release(), Id("x")));
    ExprPtr opened(ExprValOpen(closed.release(), x.get()));
    EXPECT_TRUE(ExprValEqual(opened.get(), copy.get())) << D(copy.get()) << D(opened.get());
  }
}

TEST_F(NamelessPropertyTest, PropositionsCloseThenOpen) {
  ExprPtr x(V("x"));
  for (int round = 0; round < kRounds; round++) {
    SCOPED_TRACE(round);
    PropPtr prop(Proposition(4, 0));
    PropPtr copy(PropDeepCopy(prop.get()));
    PropClose(prop.get(), Id("absent"));
    EXPECT_EQ(D(prop.get()), D(copy.get()));
    PropClose(prop.get(), Id("x"));
    PropOpen(prop.get(), x.get());
    EXPECT_TRUE(PropositionCheckEqual(prop.get(), copy.get()));
    EXPECT_EQ(D(prop.get()), D(copy.get()));
  }
}

TEST_F(NamelessPropertyTest, AssertionsCloseThenOpen) {
  ExprPtr x(V("x"));
  int changed = 0;  // the rounds in which x occurs at all
  for (int round = 0; round < kRounds; round++) {
    SCOPED_TRACE(round);
    AssertionPtr a(Branch());
    std::string before = D(a.get());
    AsrtCloseVar(a.get(), Id("absent"));
    EXPECT_EQ(D(a.get()), before);
    AsrtCloseVar(a.get(), Id("x"));
    if (D(a.get()) != before) changed++;
    AsrtOpenOuter(a.get(), x.get());
    EXPECT_EQ(D(a.get()), before);
  }
  // More than 75 of the 150 rounds must contain x. Without this the round trip could pass on
  // assertions that closing never touched.
  EXPECT_GT(changed, kRounds / 2);
}

TEST_F(NamelessPropertyTest, TypeBindersCloseThenOpen) {
  PolyType *a_type = TVar(type_a);
  TypeBinderAction close{};
  close.mode = TYPE_BINDER_CLOSE;
  close.id = type_a;
  TypeBinderAction absent = close;
  // The same action with an id not used for the generated types, so the first pass has to leave
  // the dump as it was.
  absent.id = static_cast<uint32_t>(Id("absent"));
  TypeBinderAction open{};
  open.mode = TYPE_BINDER_OPEN;
  open.replacement = a_type;
  for (int round = 0; round < kRounds; round++) {
    SCOPED_TRACE(round);
    AssertionPtr a(Branch());
    std::string before = D(a.get());
    AsrtTypeBinderTraverse(a.get(), 0, &absent);
    EXPECT_EQ(D(a.get()), before);
    AsrtTypeBinderTraverse(a.get(), 0, &close);
    // Generated type indices start at 1, so after closing each #0 stands for type_a and opening at
    // the same depth restores it.
    AsrtTypeBinderTraverse(a.get(), 0, &open);
    EXPECT_EQ(D(a.get()), before);

    PolyType *type = Type(3);
    PolyType *copy = PolyTypeDeepCopy(type);
    type = PolyTypeClose(type, type_a);
    type = PolyTypeOpen(type, a_type);
    EXPECT_TRUE(PolyTypeEqual(type, copy));
    PolyTypeFree(type);
    PolyTypeFree(copy);
  }
  // open.replacement points at a_type in every round, so it can be freed only after the loop.
  PolyTypeFree(a_type);
}

}  // namespace
