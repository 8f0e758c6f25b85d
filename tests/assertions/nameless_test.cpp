// Locally nameless traversals of terms, propositions and atoms: the
// locally-closed tests, closing, opening and substituting a free variable.
#include "assertions/nameless.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "assertions/func_spec.h"
#include "semantics/nimbratype.h"
#include "tests/assertions/logic_fixture.h"

namespace {

using NamelessTest = LogicEnvTest;
using NamelessDeathTest = LogicEnvTest;

// Builds a type whose head is a bound index, with an empty argument list instead of a null one.
// The reference is filled in on the stack and passed by value, so the type does not depend on the
// local variable.
PolyType *BoundType(uint64_t index) {
  LogicTypeRef ref;
  LogicTypeRefOfIndex(&ref, index);
  return PolyTypeNewAppOf(ref, PolyTypeListNew());
}

// A term is locally closed when no index in it points outside it. The cases put an index in
// different places, among them a nested argument, a type argument and the index of a pointer
// offset, and a single one is enough for false. Null counts as closed for terms and for types.
TEST_F(NamelessTest, LocallyClosedTests) {
  struct Case {
    const char *name;
    // The terms are made by functions rather than stored in the table, so each is built when its
    // case runs and is then owned by e.
    std::function<ExprVal *()> term;
    bool want;
  };
  const Case cases[] = {
      {"FreeVariable", [&] { return V("x"); }, true},
      {"BoundVariable", [] { return Bound(0); }, false},
      {"BoundUnderOperators",
       [&] { return ExprValNewUnop(EXPR_UNOP_NEG, Add(C(1), App("f", {Bound(2)}))); }, false},
      {"BoundTypeArgument", [&] { return TApp("f", {TListOf(BoundType(0))}, {V("x")}); }, false},
      {"FreeTypeArguments", [&] { return TApp("f", {TListOf(TZ())}, {V("x")}); }, true},
      {"BoundOffsetIndex", [&] { return ExprValNewPtrOffsetStore(V("p"), Bound(0), StoreCTypePtr()); },
       false},
      {"Constants", [] { return ExprValNewIndex(ExprValNewStringLit("s"), ExprValNewTimeCost()); },
       true},
      {"Null", [] { return nullptr; }, true},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    ExprPtr e(c.term());
    EXPECT_EQ(ExprValIsLocallyClosed(e.get()), c.want);
  }
  // The index sits in the result of the arrow and inside a list, so the check has to go through
  // both levels to find it.
  PolyType *arrow = PolyTypeNewArrow(TZ(), TListOf(BoundType(1)));
  EXPECT_FALSE(PolyTypeIsLocallyClosed(arrow));
  PolyTypeFree(arrow);
  LogicTypeRef ref;
  // This is a type that is just a reference, a different kind of node from the applied one
  // BoundType builds. LogicTypeRefOfIndex returns the reference it filled in, which is why it can
  // be dereferenced here.
  PolyType *bare = PolyTypeNewRefOf(*LogicTypeRefOfIndex(&ref, 0));
  EXPECT_FALSE(PolyTypeIsLocallyClosed(bare));
  PolyTypeFree(bare);
  PolyType *z = TZ();
  EXPECT_TRUE(PolyTypeIsLocallyClosed(z));
  EXPECT_TRUE(PolyTypeIsLocallyClosed(nullptr));
  PolyTypeFree(z);
}

TEST_F(NamelessTest, CloseThenOpenUnderAQuantifier) {
  PropPtr p(PropNewQuant(PROP_FORALL, Id("y"), "y", CZ(), Eq(V("x"), V("y"))));
  // x is seen from below one quantifier, so it becomes #1, while #0 already belongs to y.
  PropClose(p.get(), Id("x"));
  EXPECT_EQ(D(p.get()), "forall y : Z\n  eq\n    app #1\n    app #0\n");
  ExprPtr five(C(5));
  // The opening starts at 0 outside the quantifier and looks for #1 inside it. The bound y keeps
  // #0.
  PropOpen(p.get(), five.get());
  EXPECT_EQ(D(p.get()), "forall y : Z\n  eq\n    const 5\n    app #0\n");
}

// An applied binder puts the replacement's arguments before its own: #0 x y opened with "g a"
// gives "g a x y". Its own arguments are opened as well, so #0 applied to #0 becomes "h h". Other
// indices are not renumbered: #1 is still #1 after #0 has been replaced.
TEST_F(NamelessTest, OpeningReplacesOnlyItsIndex) {
  struct Case {
    const char *name;
    std::function<ExprVal *()> term, replacement;
    const char *want;
  };
  const Case cases[] = {
      {"AppliedBinder", [&] { return Bound(0, {V("x"), V("y")}); },
       [&] { return App("g", {V("a")}); }, "app g\n  app a\n  app x\n  app y\n"},
      {"AppliedBinderWithTypeArguments",
       [] {
         // Here #0 carries the type argument Z and no terms. Type arguments follow the same order
         // as terms, so the nat brought by g comes before Z.
         LogicVarRef ref;
         LogicVarRefOfIndex(&ref, 0);
         return ExprValNewRefApp(ref, Types({TZ()}), List({}));
       },
       [&] { return TApp("g", {TNat()}, {}); }, "app g [nat, Z]\n"},
      {"ArgumentsAreOpenedFirst", [&] { return Bound(0, {Bound(0)}); },
       [&] { return V("h"); }, "app h\n  app h\n"},
      {"OtherIndexLeftAlone", [&] { return Add(Bound(1), Bound(0, {})); }, [] { return C(7); },
       "add\n  app #1\n  const 7\n"},
      {"IntoEveryChild",
       [&] {
         // One term with #0 below an index, a field address, a pointer offset and a unary
         // operator. A traversal that skipped any of these children would leave a #0 in the dump.
         return ExprValNewIndex(
             ExprValNewFieldAddr(ExprValNewPtrOffsetStore(Bound(0), Bound(0), StoreCTypePtr()), 3),
             ExprValNewUnop(EXPR_UNOP_BNOT, Bound(0)));
       },
       [&] { return V("q"); },
       "index\n  field_addr ?3\n    ptr_offset PTR\n      app q\n      app q\n  bnot\n    app q\n"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    ExprPtr replacement(c.replacement());
    // Opening takes the term over and returns its new root, but only borrows the replacement,
    // which the test still owns even when it is used in several places.
    ExprPtr e(ExprValOpen(c.term(), replacement.get()));
    EXPECT_EQ(D(e.get()), c.want);
  }
}

TEST_F(NamelessTest, PredicatesAndAtoms) {
  // An applied predicate binder takes the replacement's head and arguments.
  PropPtr p(PropNewPred(Id("P"), PolyTypeListNew(), List({V("x")})));
  // The name of a predicate can be closed like a variable. Its head becomes #0 and the argument x
  // stays.
  PropClose(p.get(), Id("P"));
  EXPECT_EQ(D(p.get()), "pred #0\n  app x\n");
  ExprPtr qa(App("Q", {V("a")}));
  // Q brings its argument a, which goes in front of the x already there, giving "Q a x".
  PropOpen(p.get(), qa.get());
  EXPECT_EQ(D(p.get()), "pred Q\n  app a\n  app x\n");

  // x occurs in the address and in the value, so both sides of the atom have to change.
  SepPtr s(SepNewDataAt(Add(V("x"), C(1)), NimbratypeInt(0), V("x")));
  SepClose(s.get(), Id("x"));
  EXPECT_EQ(D(s.get()), "data_at I32\n  add\n    app #0\n    const 1\n  app #0\n");
  ExprPtr y(V("y"));
  SepOpen(s.get(), y.get());
  EXPECT_EQ(D(s.get()), "data_at I32\n  add\n    app y\n    const 1\n  app y\n");

  SepPtr arr(SepNewArr(V("x"), NimbratypeInt(0), V("x"), V("x")));
  SepPtr pred(SPred("R", {V("x")}));
  SepPtr undef(SepNewUndefDataAt(V("x"), NimbratypeBool()));
  // The loop works on plain pointers because closing changes the atoms in place and leaves them
  // with their owners.
  for (Sep *atom : {arr.get(), pred.get(), undef.get()}) SepClose(atom, Id("x"));
  EXPECT_EQ(D(arr.get()), "arr I32\n  app #0\n  app #0\n  app #0\n");
  EXPECT_EQ(D(pred.get()), "sep_pred R\n  app #0\n");
  EXPECT_EQ(D(undef.get()), "undef_data_at BOOL\n  app #0\n");
}

TEST_F(NamelessTest, SubstitutingAFreeVariable) {
  // x occurs both as a plain operand and as the head of "x y" below a quantifier, so the two ways
  // of substituting are covered in one proposition.
  PropPtr p(PropNewBinop(
      PROP_IFF, PropNewPtrTest(PROP_MAYBE_NULL, V("x")),
      PropNewQuant(PROP_EXISTS, Id("y"), "y", CZ(),
                   PropNewUnop(PROP_NOT, Eq(App("x", {V("y")}), V("z"))))));
  ExprPtr g(App("g", {C(2)}));
  BinderAction action{};
  // Substitution looks for a free variable by id, so unlike opening it needs no matching index.
  // The replacement "g 2" has no indices and goes below the quantifier unchanged.
  action.mode = BINDER_SUBST;
  action.id = Id("x");
  action.replacement = g.get();
  PropBinderTraverse(p.get(), 0, &action);
  // Where x was applied, the result is g with its own argument 2 first and then the bound y,
  // printed as #0.
  EXPECT_EQ(D(p.get()),
            "iff\n"
            "  maybe_null\n    app g\n      const 2\n"
            "  exists y : Z\n"
            "    not\n"
            "      eq\n        app g\n          const 2\n          app #0\n        app z\n");
}

TEST_F(NamelessTest, CloseAndOpenRoundTrip) {
  // The first x is outside the quantifier and becomes #0, the one in its body becomes #1. Opening
  // has to recognise both as the same binder.
  PropPtr p(PropNewBinop(PROP_AND, PropNewCompare(PROP_LT, V("x"), App("f", {V("x"), V("w")})),
                         PropNewQuant(PROP_FORALL, Id("y"), "y", CZ(), Eq(V("x"), V("y")))));
  std::string before = D(p.get());
  PropClose(p.get(), Id("x"));
  // Shows that closing did change something; otherwise the comparison after opening would hold for
  // a pair of calls that do nothing.
  EXPECT_NE(D(p.get()), before);
  ExprPtr x(V("x"));
  PropOpen(p.get(), x.get());
  EXPECT_EQ(D(p.get()), before);

  ExprPtr e(ExprValClose(Add(V("x"), V("w")), Id("x")));
  EXPECT_EQ(D(e.get()), "add\n  app #0\n  app w\n");
  e.reset(ExprValOpen(e.release(), x.get()));
  EXPECT_EQ(D(e.get()), "add\n  app x\n  app w\n");
}

// Opening several binders of one construct at once must leave exactly what
// opening them one after another to copies of their variable terms leaves,
// down to empty argument lists where a bound reference had none.
TEST_F(NamelessTest, OpeningBindersToVariablesAtOnceMatchesOneAtATime) {
  // These references are for predicate heads. The predicates are built with an ordinary name first
  // and get the index put over it afterwards.
  LogicVarRef bound1;
  LogicVarRefOfIndex(&bound1, 1);
  LogicVarRef bound2;
  LogicVarRefOfIndex(&bound2, 2);
  struct Case {
    const char *name;
    std::function<void(Assertion *)> build;  // x, y, z are #2, #1, #0 outside, or one more
  };
  const Case cases[] = {
      {"PropsUnderQuantifiers",
       [&](Assertion *a) {
         AssertionAddProp(a, Eq(Bound(0), Add(Bound(1), Bound(2))));
         // Inside this quantifier #0 is q. With outer 0 the three binders are #1 to #3, so #4 lies
         // beyond them; with outer 1 they are #2 to #4, so #1 must stay.
         AssertionAddProp(a, PropNewQuant(PROP_FORALL, Id("q"), "q", CZ(),
                                          PropNewBinop(PROP_AND, Eq(Bound(0), Bound(1)),
                                                       Eq(Bound(3), Bound(4)))));
         AssertionAddProp(a, PropNewUnop(PROP_NOT, Eq(Bound(5), V("w"))));  // beyond the binders
       }},
      {"AppliedBindersAndPredicates",
       [&](Assertion *a) {
         AssertionAddProp(a, Eq(Bound(1, {Bound(0), Bound(2, {C(3)})}), C(1)));
         AssertionAddProp(a, PropNewPred(Id("P"), Types({TZ()}), List({Bound(2)})));
         a->prop_list->next->prop->pred.ref = bound1;
         // A predicate reference without lists gets empty ones, as a copy of
         // the variable term brings them.
         AssertionAddProp(a, PropNewPred(Id("P"), nullptr, nullptr));
         a->prop_list->next->next->prop->pred.ref = bound2;
       }},
      {"SeparationAtoms",
       [&](Assertion *a) {
         AssertionAddSep(a, SepNewDataAt(Add(Bound(0), C(4)), NimbratypeInt(0), Bound(1)));
         AssertionAddSep(a, SepNewArr(Bound(2), NimbratypeInt(0), Bound(1), Bound(0)));
         AssertionAddSep(a, SepNewUndefDataAt(Bound(1), NimbratypeBool()));
         Sep *pred = SPred("R", {Bound(0), V("w")});
         pred->pred.ref = bound2;
         AssertionAddSep(a, pred);
       }},
      {"OwnBindersShiftTheIndices",
       [&](Assertion *a) {
         // The existential e takes #0 and moves the binders up by one. With outer 0, #1 is z and
         // #3 is x; with outer 1, #3 is y and #1 is left alone.
         DeclareIn(&a->exist_list, "e");
         AssertionAddProp(a, Eq(Bound(0), Add(Bound(1), Bound(3))));
       }},
      {"LocalsLiteralsAndPointerSpecs",
       [&](Assertion *a) {
         Insert(Id("l1"), Bound(0), a->local_list);
         Insert(Id("l2"), Bound(1, {Bound(2)}), a->local_list);
         // #7 is above the range for both values of outer, so it has to survive next to an index
         // that is replaced.
         Insert(Id("l3"), Add(Bound(2), Bound(7)), a->local_list);
         ExprPtr addr(Add(Bound(1), C(8)));
         Nimbratype *type = NimbratypeInt(0);
         AssertionAddCompoundLiteral(a, addr.get(), type, 2);
         NimbratypeFree(type);
         a->fp_spec_list = FPSpecListAppend(
             CreateFPSpecPredFromRef(bound2, PolyTypeListNew(), List({Bound(0)})), a->fp_spec_list);
       }},
  };
  // Which predicate lists are present: the dumps print a missing list as an empty one.
  auto shape = [](const Assertion *a) {
    std::string out;
    for (const PropList *n = a->prop_list; n != nullptr; n = n->next) {
      // Each predicate adds its own mark, "TA " when both lists are present and "-- " when neither
      // is. Other propositions add nothing.
      if (n->prop->tag != PROP_KIND_PRED) continue;
      out += n->prop->pred.type_args != nullptr ? "T" : "-";
      out += n->prop->pred.args != nullptr ? "A " : "- ";
    }
    return out;
  };
  const int32_t ids[] = {Id("x"), Id("y"), Id("z")};
  for (const Case &c : cases) {
    // With outer 1 the three binders start one index higher, and #0 belongs to something further
    // in that neither way of opening may touch.
    for (uint64_t outer : {0u, 1u}) {
      SCOPED_TRACE(std::string(c.name) + " outer " + std::to_string(outer));
      AssertionPtr one(AssertionNew());
      AssertionPtr all(AssertionNew());
      c.build(one.get());
      // The same builder runs twice, because the two ways of opening each change their assertion
      // in place.
      c.build(all.get());
      for (uint64_t i = 0; i < 3; i++) {
        ExprPtr var(ExprValNewVar(ids[i]));
        BinderAction action{};
        action.mode = BINDER_OPEN;
        action.replacement = var.get();
        // x is opened at outer + 2, then y at outer + 1 and z at outer. Opening one index does not
        // renumber the others, so the next ones are still where they were.
        AsrtTermBinderTraverse(one.get(), outer + 2 - i, &action);
      }
      BinderAction action{};
      action.mode = BINDER_OPEN_VARS;
      // The ids run from the outermost binder to the innermost, so the first of the three belongs
      // to index outer + 2, as in the loop above.
      action.vars.ids = ids;
      action.vars.count = 3;
      AsrtTermBinderTraverse(all.get(), outer, &action);
      EXPECT_EQ(D(all.get()), D(one.get()));
      EXPECT_EQ(shape(all.get()), shape(one.get()));
      // The comparison works on lists, so each assertion is wrapped in a list of one. The lists
      // own the released assertions and are freed by hand below.
      AssertionList *one_list = AssertionListPrepend(one.release(), nullptr);
      AssertionList *all_list = AssertionListPrepend(all.release(), nullptr);
      EXPECT_TRUE(AssertionListEqual(all_list, one_list));
      AssertionListFree(one_list);
      AssertionListFree(all_list);
    }
  }
}

// Each entry runs in a child process and has to exit with code 1 and the given message, so what it
// builds is left to end with that process.
TEST_F(NamelessDeathTest, Failures) {
  struct Case {
    const char *name;
    std::function<void()> run;
    const char *message;
  };
  const Case cases[] = {
      {"AppliedBinderWithAConstant",
       [&] {
         ExprVal *c = C(1);
         // The binder is applied to x and y, and a constant has no argument list to which they
         // could be added.
         ExprValOpen(Bound(0, {V("x"), V("y")}), c);
       },
       "cannot instantiate an applied binder with a non-function expression"},
      {"PredicateBinderWithAConstant",
       [&] {
         Prop *p = PropNewPred(Id("P"), PolyTypeListNew(), List({}));
         // P has no arguments here, so the complaint is about the head. The next case has an
         // argument and is refused as an applied binder instead.
         PropClose(p, Id("P"));
         ExprVal *c = C(1);
         PropOpen(p, c);
       },
       "cannot instantiate a predicate binder with a non-predicate expression"},
      {"AppliedPredicateBinderWithAConstant",
       [&] {
         Sep *s = SPred("P", {V("x")});
         SepClose(s, Id("P"));
         ExprVal *c = C(1);
         SepOpen(s, c);
       },
       "cannot instantiate an applied binder with a non-function expression"},
      {"BoundReplacement",
       [&] {
         ExprVal *b = Bound(0);
         // The variable x contains no index to open. The call is refused for its replacement,
         // whether or not that would be inserted.
         ExprValOpen(V("x"), b);
       },
       "opening a term binder requires a locally closed replacement"},
      {"NullReplacement", [&] { PropOpen(PropNewTrue(), nullptr); },
       "opening a term binder requires a locally closed replacement"},
      {"DepthOverflow",
       [&] {
         Prop *p = PropNewQuant(PROP_FORALL, Id("y"), "y", CZ(), PropNewTrue());
         BinderAction action{};
         action.mode = BINDER_CLOSE;
         action.bind_id = Id("x");
         // The body is a plain true, so the only step in depth is the one the quantifier takes
         // from UINT64_MAX.
         PropBinderTraverse(p, UINT64_MAX, &action);
       },
       "binder depth overflow"},
      {"UnknownExpression",
       [&] {
         ExprVal *e = C(1);
         e->tag = 12;
         ExprValIsLocallyClosed(e);
       },
       "unknown expression in binder traversal"},
      {"UnknownPolymorphicType",
       [&] {
         PolyType *t = TZ();
         // As with the expression above, the tag of a valid type is overwritten so that the walk
         // meets a kind it has no case for.
         t->tag = 3;
         PolyTypeIsLocallyClosed(t);
       },
       "unknown polymorphic type in binder traversal"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EXIT(c.run(), testing::ExitedWithCode(1), c.message);
  }
}

}  // namespace
