/*
 * Checks how facts quantified over integers are turned into concrete ones: instances at list
 * accesses, matches between quantified targets and sources, and instances at the ends of a range.
 * The tests build small logic trees with the fixture's helpers, run the code under test and
 * compare the result with a tree built by hand. Table rows hold builder functions, so a tree comes
 * into being when its row runs and is freed by the list or smart pointer that takes it. Separate
 * tests cover the smaller steps: reading a bound from a condition, moving a bound by one and
 * comparing two conditions.
 */
#include "smt/quant_inst.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "assertions/const_fold.h"
#include "tests/assertions/logic_fixture.h"

namespace {

// The helpers return freshly built nodes that become part of the tree they are passed to. A node
// must therefore go into one place; a second use needs a deep copy or another builder call.
class QuantInstTest : public LogicEnvTest {
 protected:
  using Props = std::vector<Prop *>;
  using PropsOf = std::function<Props()>;

  static Prop *Le(ExprVal *a, ExprVal *b) { return PropNewCompare(PROP_LE, a, b); }
  static Prop *Lt(ExprVal *a, ExprVal *b) { return PropNewCompare(PROP_LT, a, b); }
  static Prop *Gt(ExprVal *a, ExprVal *b) { return PropNewCompare(PROP_GT, a, b); }
  static Prop *And(Prop *a, Prop *b) { return PropNewBinop(PROP_AND, a, b); }
  static Prop *Or(Prop *a, Prop *b) { return PropNewBinop(PROP_OR, a, b); }
  static Prop *Imply(Prop *a, Prop *b) { return PropNewBinop(PROP_IMPLY, a, b); }
  static ExprVal *Idx(ExprVal *l, ExprVal *k) { return ExprValNewIndex(l, k); }
  static ExprVal *Sub(ExprVal *a, ExprVal *b) { return ExprValNewBinop(EXPR_BINOP_SUB, a, b); }
  static ExprVal *Neg(uint64_t n) { return ExprValNewUnop(EXPR_UNOP_NEG, C(n)); }

  // Quantifiers over the variable "i" (closed into index 0).
  Prop *Forall(Prop *body) { return PropNewQuant(PROP_FORALL, Id("i"), "i", CZ(), body); }
  // Same shape as Forall but with a nat binder. The rows using it expect no instantiation and no
  // matching, since both are tied to a binder of type Z.
  Prop *ForallNat(Prop *body) { return PropNewQuant(PROP_FORALL, Id("i"), "i", CNat(), body); }
  // This is an ordinary free variable until Forall or ForallNat closes the body over it. Tests
  // that build a bare condition without a quantifier write Bound(0) instead.
  ExprVal *I() { return V("i"); }
  ExprVal *N() { return V("n"); }
  Prop *P(ExprVal *x) { return Pred("P", {x}); }

  // lo <= i && i < hi -> body, under a quantifier over Z.
  Prop *Range(ExprVal *lo, ExprVal *hi, Prop *body) {
    // The range is half-open: with lo = 0 and hi = 3 it covers 0, 1 and 2. Raising hi by one
    // therefore adds the old hi as an index, while lowering lo by one adds the new lo.
    return Forall(Imply(And(Le(lo, I()), Lt(I(), hi)), body));
  }
  // The same range with the body P(i).
  Prop *RangeP(ExprVal *lo, ExprVal *hi) { return Range(lo, hi, P(I())); }
  // lo <= x && x < hi -> P(x), the instance of RangeP at x.
  Prop *InstP(ExprVal *lo, ExprVal *hi, ExprVal *x) {
    // x occurs three times in the instance, so two copies are made before the tree takes x itself.
    // Sharing the node would make freeing the finished tree release it more than once.
    ExprVal *x2 = ExprValDeepCopy(x);
    ExprVal *x3 = ExprValDeepCopy(x);
    return Imply(And(Le(lo, x), Lt(x2, hi)), P(x3));
  }

  static PropList *List(const Props &props) {
    PropList *list = nullptr;
    // Prepending reverses the order, so the vector is walked from its end and the list comes out
    // in the order written in the table. An empty vector gives a null list.
    for (auto it = props.rbegin(); it != props.rend(); ++it) list = PropListPrepend(*it, list);
    return list;
  }

  std::string Text(const PropList *list) {
    std::string out;
    for (; list != nullptr; list = list->next) out += D(list->prop) + "----\n";
    return out;
  }

  // Compares got with want element by element; frees want, not got.
  void ExpectProps(const PropList *got, const Props &want) {
    PropList *expected = List(want);
    EXPECT_TRUE(PropListEqual(got, expected)) << "got:\n" << Text(got) << "want:\n" << Text(expected);
    PropListFree(expected);
  }
};

// One row of a list test. The fields are builders rather than finished props because the lists
// made from them are freed at the end of each loop pass.
struct ListCase {
  const char *name;
  std::function<std::vector<Prop *>()> sources;
  // In the element access test these props supply the accesses to instantiate at; in the matching
  // test they are the targets.
  std::function<std::vector<Prop *>()> extra;
  // The whole expected list in order, including the sources that are kept, not just the new props.
  std::function<std::vector<Prop *>()> want;
};

// An access a[j] in the extra props selects j as the value for i in a source quantifier that reads
// a[i]. The result holds the sources followed by the instances found this way.
TEST_F(QuantInstTest, ElementAccessInstances) {
  // forall i. 0 <= i && i < n -> a[i] > 0
  auto positive = [&](const char *list) {
    return Range(C(0), N(), Gt(Idx(V(list), I()), C(0)));
  };
  // Rows that expect the sources back unchanged show what an instance requires: an access to the
  // same list, an index free of the target's own bound variable, a Z binder and an implication as
  // the body.
  const ListCase cases[] = {
      {"InstanceAfterTheSources",
       [&] { return Props{Eq(V("x"), C(1)), positive("a")}; },
       [&] { return Props{Gt(Idx(V("a"), V("j")), C(0))}; },
       [&] {
         // With i replaced by j, 0 <= i && i < n -> a[i] > 0 becomes 0 <= j && j < n -> a[j] > 0.
         // The range stays as a premise, so nothing is claimed about a j outside it.
         return Props{Eq(V("x"), C(1)), positive("a"),
                      Imply(And(Le(C(0), V("j")), Lt(V("j"), N())), Gt(Idx(V("a"), V("j")), C(0)))};
       }},
      {"OtherListAddsNothing", [&] { return Props{positive("a")}; },
       [&] { return Props{Gt(Idx(V("b"), V("j")), C(0))}; }, [&] { return Props{positive("a")}; }},
      {"NoExtra", [&] { return Props{positive("a")}; }, [] { return Props{}; },
       [&] { return Props{positive("a")}; }},
      {"TargetsOwnBoundVariableNotCollected", [&] { return Props{positive("a")}; },
       [&] { return Props{Forall(Gt(Idx(V("a"), I()), C(1)))}; },
       [&] { return Props{positive("a")}; }},
      {"ClosedAccessInsideAQuantifiedTarget", [&] { return Props{positive("a")}; },
       [&] { return Props{Forall(Gt(Idx(V("a"), V("j")), I()))}; },
       [&] {
         // a[j] sits under a quantifier but does not mention its variable, so j still makes sense
         // outside and can be used for an instance.
         return Props{positive("a"), Imply(And(Le(C(0), V("j")), Lt(V("j"), N())),
                                           Gt(Idx(V("a"), V("j")), C(0)))};
       }},
      {"NonZBinderNotInstantiated",
       [&] { return Props{ForallNat(Imply(Le(C(0), I()), Gt(Idx(V("a"), I()), C(0))))}; },
       [&] { return Props{Gt(Idx(V("a"), V("j")), C(0))}; },
       [&] { return Props{ForallNat(Imply(Le(C(0), I()), Gt(Idx(V("a"), I()), C(0))))}; }},
      {"NonImplicationBodyNotInstantiated",
       [&] { return Props{Forall(Gt(Idx(V("a"), I()), C(0)))}; },
       [&] { return Props{Gt(Idx(V("a"), V("j")), C(0))}; },
       [&] { return Props{Forall(Gt(Idx(V("a"), I()), C(0)))}; }},
      {"SourceEqualToAnInstanceMovesBehind",
       [&] {
         return Props{Imply(Le(C(0), V("j")), Gt(Idx(V("a"), V("j")), C(0))), Eq(V("x"), C(1)),
                      Forall(Imply(Le(C(0), I()), Gt(Idx(V("a"), I()), C(0))))};
       },
       [&] { return Props{Gt(Idx(V("a"), V("j")), C(0))}; },
       [&] {
         // The first source is already the instance at j. The result holds it once, in the
         // instance's place at the end, so code relying on positions in the source list must not
         // expect them to survive.
         return Props{Eq(V("x"), C(1)), Forall(Imply(Le(C(0), I()), Gt(Idx(V("a"), I()), C(0)))),
                      Imply(Le(C(0), V("j")), Gt(Idx(V("a"), V("j")), C(0)))};
       }},
      // Instances go in front of each other: the later pair of the pair list,
      // found first, ends up last.
      {"TwoPositions", [&] { return Props{Forall(Imply(Le(C(0), I()), Gt(Idx(V("a"), I()), C(0))))}; },
       [&] { return Props{Eq(Idx(V("a"), V("j")), Idx(V("a"), V("k")))}; },
       [&] {
         // The expected order is the instance at j before the one at k, the same as reading a[j] =
         // a[k] from left to right.
         return Props{Forall(Imply(Le(C(0), I()), Gt(Idx(V("a"), I()), C(0)))),
                      Imply(Le(C(0), V("j")), Gt(Idx(V("a"), V("j")), C(0))),
                      Imply(Le(C(0), V("k")), Gt(Idx(V("a"), V("k")), C(0)))};
       }},
  };
  for (const ListCase &c : cases) {
    SCOPED_TRACE(c.name);
    PropList *sources = List(c.sources());
    PropList *extra = List(c.extra());
    // Snapshots taken before the call let the test show that neither input list was altered by it.
    PropList *sources_before = PropListDeepCopy(sources);
    PropList *extra_before = PropListDeepCopy(extra);
    PropList *got = PropListInstantiateLindex(sources, extra, &env);
    ExpectProps(got, c.want());
    EXPECT_TRUE(PropListEqual(sources, sources_before));
    EXPECT_TRUE(PropListEqual(extra, extra_before));
    // The five lists are freed independently, so the result must own its nodes. One shared with
    // sources or extra would be freed twice.
    for (PropList *l : {sources, extra, sources_before, extra_before, got}) PropListFree(l);
  }
}

TEST_F(QuantInstTest, CollectingElementAccesses) {
  // a[b[k]] + a[b[k]]: the outer pair first, then the inner one in front; the
  // repeated access adds nothing.
  ExprPtr e(Add(Idx(V("a"), Idx(V("b"), V("k"))), Idx(V("a"), Idx(V("b"), V("k")))));
  // The second argument is the list to extend; null starts an empty one. New pairs go to the
  // front, so the inner access b[k], met after a[b[k]], heads the list.
  LindexPairList *pairs = ExprValCollectLindexPairs(e.get(), nullptr);
  // A fatal assertion is needed here and for next below, because the following lines dereference
  // the pointer.
  ASSERT_NE(pairs, nullptr);
  ExprPtr b(V("b")), k(V("k")), a(V("a")), bk(Idx(V("b"), V("k")));
  EXPECT_TRUE(ExprValEqual(pairs->list, b.get()));
  EXPECT_TRUE(ExprValEqual(pairs->index, k.get()));
  ASSERT_NE(pairs->next, nullptr);
  EXPECT_TRUE(ExprValEqual(pairs->next->list, a.get()));
  EXPECT_TRUE(ExprValEqual(pairs->next->index, bk.get()));
  // The sum contains four accesses but two distinct ones, so the list must end after the second
  // pair.
  EXPECT_EQ(pairs->next->next, nullptr);
  LindexPairListFree(pairs);

  struct HasCase {
    const char *name;
    std::function<Props()> props;
    int32_t want;
  };
  // An access counts wherever it is nested, whether under a negation, in a predicate or function
  // argument or in a pointer test. Under a quantifier, a[3] counts and a[i] does not, since i has
  // no meaning outside.
  const HasCase cases[] = {
      {"Empty", [] { return Props{}; }, 0},
      {"NoAccess", [&] { return Props{Eq(V("x"), C(1)), P(V("y"))}; }, 0},
      {"UnderNegationInPredicate",
       [&] { return Props{PropNewUnop(PROP_NOT, P(Idx(V("a"), C(2))))}; }, 1},
      {"PointerTest", [&] { return Props{PropNewPtrTest(PROP_IS_NULL, Idx(V("a"), C(2)))}; }, 1},
      {"FunctionArgument", [&] { return Props{Eq(App("f", {Idx(V("a"), C(2))}), C(0))}; }, 1},
      {"OnlyThroughTheBoundVariable", [&] { return Props{Forall(Gt(Idx(V("a"), I()), C(0)))}; }, 0},
      {"ClosedInsideAQuantifier", [&] { return Props{Forall(Gt(Idx(V("a"), C(3)), I()))}; }, 1},
  };
  for (const HasCase &c : cases) {
    SCOPED_TRACE(c.name);
    PropList *list = List(c.props());
    EXPECT_EQ(PropListHasLindex(list), c.want);
    PropListFree(list);
  }
}

// A target one index wider than a source comes back as two props: the source's range and the
// target's instance at the added index. From 0 <= i < n to 0 <= i < n + 1 with n = 3, the source
// covers 0 to 2 and the instance supplies 3. An exact match, or none, gives a single prop equal to
// the target.
TEST_F(QuantInstTest, TargetsMatchSources) {
  // Several rows mark the limits of a shifted match. Going from i < n - 1 to i < n + 1 adds two
  // indices, a source with i < n + 2 is wider than its target, and moving both ends would need
  // instances at -1 and at n. In these cases the target comes back unchanged.
  const ListCase cases[] = {
      {"UpperBoundMovedUp", [&] { return Props{RangeP(C(0), N())}; },
       [&] { return Props{RangeP(C(0), Add(N(), C(1)))}; },
       [&] { return Props{RangeP(C(0), N()), InstP(C(0), Add(N(), C(1)), N())}; }},
      {"SourceUpperBoundNMinusOne", [&] { return Props{RangeP(C(0), Sub(N(), C(1)))}; },
       [&] { return Props{RangeP(C(0), Add(N(), C(1)))}; },
       [&] { return Props{RangeP(C(0), Add(N(), C(1)))}; }},
      {"SourceUpperBoundNPlusTwo", [&] { return Props{RangeP(C(0), Add(N(), C(2)))}; },
       [&] { return Props{RangeP(C(0), Add(N(), C(1)))}; },
       [&] { return Props{RangeP(C(0), Add(N(), C(1)))}; }},
      {"LowerBoundMovedDown", [&] { return Props{RangeP(C(0), N())}; },
       [&] { return Props{RangeP(Neg(1), N())}; },
       [&] { return Props{RangeP(C(0), N()), InstP(Neg(1), N(), Neg(1))}; }},
      {"TwoBoundsMoved", [&] { return Props{RangeP(C(0), N())}; },
       [&] { return Props{RangeP(Neg(1), Add(N(), C(1)))}; },
       [&] { return Props{RangeP(Neg(1), Add(N(), C(1)))}; }},
      {"NonZTargetCopied",
       [&] { return Props{ForallNat(Imply(Lt(I(), N()), P(I())))}; },
       [&] { return Props{ForallNat(Imply(Lt(I(), Add(N(), C(1))), P(I())))}; },
       [&] { return Props{ForallNat(Imply(Lt(I(), Add(N(), C(1))), P(I())))}; }},
      {"NonZSourceNotUsed",
       [&] { return Props{ForallNat(Imply(Lt(I(), N()), P(I())))}; },
       [&] { return Props{Forall(Imply(Lt(I(), Add(N(), C(1))), P(I())))}; },
       [&] { return Props{Forall(Imply(Lt(I(), Add(N(), C(1))), P(I())))}; }},
      {"OneBoundMovedWithoutLowerBound",
       [&] { return Props{Forall(Imply(Lt(I(), N()), P(I())))}; },
       [&] { return Props{Forall(Imply(Lt(I(), Add(N(), C(1))), P(I())))}; },
       [&] {
         // With no lower bound the condition is a single comparison, so the instance at n keeps
         // just n < n + 1 as its premise.
         return Props{Forall(Imply(Lt(I(), N()), P(I()))), Imply(Lt(N(), Add(N(), C(1))), P(N()))};
       }},
      {"ExactMatchTakesTheConjunct",
       [&] { return Props{And(Eq(V("x"), C(1)), And(RangeP(C(0), V("m")), RangeP(C(0), N())))}; },
       [&] { return Props{RangeP(C(0), N()), Eq(V("y"), C(2))}; },
       [&] { return Props{RangeP(C(0), N()), Eq(V("y"), C(2))}; }},
      {"ExactMatchBeatsAnEarlierShiftedOne",
       [&] { return Props{RangeP(C(0), N()), RangeP(C(0), Add(N(), C(1)))}; },
       [&] { return Props{RangeP(C(0), Add(N(), C(1)))}; },
       [&] { return Props{RangeP(C(0), Add(N(), C(1)))}; }},
      {"FirstShiftedMatchWins",
       [&] { return Props{RangeP(C(0), N()), RangeP(Neg(1), Add(N(), C(1)))}; },
       [&] { return Props{RangeP(Neg(1), N())}; },
       [&] { return Props{RangeP(C(0), N()), InstP(Neg(1), N(), Neg(1))}; }},
      {"DisjunctionNotEntered",
       [&] { return Props{Or(RangeP(C(0), N()), Eq(V("x"), C(1)))}; },
       [&] { return Props{RangeP(C(0), N())}; }, [&] { return Props{RangeP(C(0), N())}; }},
      {"NoSources", [] { return Props{}; }, [&] { return Props{RangeP(C(0), N())}; },
       [&] { return Props{RangeP(C(0), N())}; }},
      {"DifferentConclusion", [&] { return Props{RangeP(C(0), N())}; },
       [&] { return Props{Range(C(0), Add(N(), C(1)), Pred("Q", {I()}))}; },
       [&] { return Props{Range(C(0), Add(N(), C(1)), Pred("Q", {I()}))}; }},
  };
  for (const ListCase &c : cases) {
    SCOPED_TRACE(c.name);
    // Here the second list holds the targets.
    PropList *sources = List(c.sources());
    PropList *targets = List(c.extra());
    PropList *sources_before = PropListDeepCopy(sources);
    PropList *targets_before = PropListDeepCopy(targets);
    // Targets come first here and sources second, the reverse of the order in
    // PropListInstantiateLindex. Both have the same type, so the compiler would not notice a swap.
    PropList *got = ForallTargetsMatchSources(targets, sources, &env);
    ExpectProps(got, c.want());
    EXPECT_TRUE(PropListEqual(sources, sources_before));
    EXPECT_TRUE(PropListEqual(targets, targets_before));
    for (PropList *l : {sources, targets, sources_before, targets_before, got}) PropListFree(l);
  }
}

TEST_F(QuantInstTest, SourceMatchReportsWhatItRecorded) {
  PropPtr shifted(RangeP(C(0), N()));
  PropPtr exact(RangeP(C(0), Add(N(), C(1))));
  PropPtr target(RangeP(C(0), Add(N(), C(1))));
  // The same record is passed to the calls below and carries the best match so far. The return
  // value says whether a call changed it, not whether the source matches.
  ForallMatch match = {nullptr, nullptr};
  EXPECT_EQ(ForallSourceMatch(shifted.get(), target.get(), &match, &env), 1);
  // The pointer itself is compared, because the record refers to the source passed in rather than
  // to a copy. The source must outlive the record.
  EXPECT_EQ(match.source, shifted.get());
  ExprPtr n(N());
  // The shift is the index that the target adds to the source: i < n widened to i < n + 1 adds n.
  EXPECT_TRUE(ExprValEqual(match.shift, n.get())) << D(match.shift);
  // A second shifted match is not taken; an exact one replaces the shifted one.
  EXPECT_EQ(ForallSourceMatch(shifted.get(), target.get(), &match, &env), 0);
  EXPECT_EQ(ForallSourceMatch(exact.get(), target.get(), &match, &env), 1);
  EXPECT_EQ(match.source, exact.get());
  // A null shift next to a set source marks an exact match, so replacing a shifted match must also
  // clear the old shift.
  EXPECT_EQ(match.shift, nullptr);
  EXPECT_EQ(ForallSourceMatch(exact.get(), target.get(), &match, &env), 0);
}

// Bounds are reduced to two forms, an inclusive lower one and an exclusive upper one, whichever
// side i stands on. With n = 5, i <= 5 gives the upper bound 6 and 5 < i gives the lower bound 6,
// while i < 5 and 5 <= i give 5 as it stands.
TEST_F(QuantInstTest, ConditionBounds) {
  struct Case {
    const char *name;
    std::function<Prop *()> cond;  // over the bound variable Bound(0)
    // 1 stands for an upper bound, -1 for a lower one and 0 for a condition that gives no bound,
    // in which case the value is null.
    int32_t kind;
    std::function<ExprVal *()> value;
  };
  auto cmp = [](int32_t op, ExprVal *a, ExprVal *b) { return PropNewCompare(op, a, b); };
  // A bound needs an order comparison with i alone on one side and an expression free of i on the
  // other. Constants are folded, so i <= 3 gives 4 rather than 3 + 1.
  const Case cases[] = {
      {"ILeE", [&] { return cmp(PROP_LE, Bound(0), N()); }, 1, [&] { return Add(N(), C(1)); }},
      {"ELeI", [&] { return cmp(PROP_LE, N(), Bound(0)); }, -1, [&] { return N(); }},
      {"ILtE", [&] { return cmp(PROP_LT, Bound(0), N()); }, 1, [&] { return N(); }},
      {"ELtI", [&] { return cmp(PROP_LT, N(), Bound(0)); }, -1, [&] { return Add(N(), C(1)); }},
      {"IGeE", [&] { return cmp(PROP_GE, Bound(0), N()); }, -1, [&] { return N(); }},
      {"EGeI", [&] { return cmp(PROP_GE, N(), Bound(0)); }, 1, [&] { return Add(N(), C(1)); }},
      {"IGtE", [&] { return cmp(PROP_GT, Bound(0), N()); }, -1, [&] { return Add(N(), C(1)); }},
      {"EGtI", [&] { return cmp(PROP_GT, N(), Bound(0)); }, 1, [&] { return N(); }},
      {"ConstantSimplified", [&] { return cmp(PROP_LE, Bound(0), C(3)); }, 1, [] { return C(4); }},
      {"Equality", [&] { return cmp(PROP_EQ, Bound(0), N()); }, 0, [] { return nullptr; }},
      {"Disequality", [&] { return cmp(PROP_NEQ, N(), Bound(0)); }, 0, [] { return nullptr; }},
      {"OtherSideMentionsI", [&] { return cmp(PROP_LT, Bound(0), Add(Bound(0), C(1))); }, 0,
       [] { return nullptr; }},
      {"BothSidesI", [&] { return cmp(PROP_LT, Bound(0), Bound(0)); }, 0, [] { return nullptr; }},
      {"NoBoundVariable", [&] { return cmp(PROP_LT, V("m"), N()); }, 0, [] { return nullptr; }},
      {"NotAComparison", [&] { return P(Bound(0)); }, 0, [] { return nullptr; }},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    PropPtr cond(c.cond());
    PropPtr before(PropDeepCopy(cond.get()));
    // No row expects 7, so a call that forgets to write kind fails even in the rows that want 0.
    int32_t kind = 7;
    ExprPtr got(ForallCondBound(cond.get(), &kind, &env));
    ExprPtr want(c.value());
    EXPECT_EQ(kind, c.kind);
    // Rows without a bound compare null with null, which has to count as equal. The message tests
    // both pointers before printing for the same reason.
    EXPECT_TRUE(ExprValEqual(got.get(), want.get()))
        << (got ? D(got.get()) : "null") << " vs " << (want ? D(want.get()) : "null");
    EXPECT_TRUE(PropositionCheckEqual(cond.get(), before.get()));
  }

  struct StepCase {
    const char *name;
    std::function<ExprVal *()> value;
    // The kind doubles as the distance to move: 1 adds one, -1 subtracts one and 0 returns the
    // value as it is.
    int32_t kind;
    std::function<ExprVal *()> want;
  };
  const StepCase steps[] = {
      {"Up", [] { return C(3); }, 1, [] { return C(4); }},
      {"DownBelowZero", [] { return C(0); }, -1, [] { return Neg(1); }},
      {"UpSymbolic", [&] { return N(); }, 1, [&] { return Add(N(), C(1)); }},
      {"Copy", [&] { return N(); }, 0, [&] { return N(); }},
  };
  for (const StepCase &c : steps) {
    SCOPED_TRACE(c.name);
    ExprPtr value(c.value());
    // The result and the input have separate owners, so even the Copy row must get a new
    // expression and not the pointer it passed in.
    ExprPtr got(ForallBoundStep(value.get(), c.kind, &env));
    ExprPtr want(c.want());
    EXPECT_TRUE(ExprValEqual(got.get(), want.get())) << D(got.get());
  }
  // The lower bound -1 written by hand and 0 - 1 stepped agree.
  PropPtr low(PropNewCompare(PROP_LE, Neg(1), Bound(0)));
  int32_t kind = 0;
  ExprPtr written(ForallCondBound(low.get(), &kind, &env));
  ExprPtr zero(C(0));
  ExprPtr stepped(ForallBoundStep(zero.get(), -1, &env));
  // Equality is structural, so folding 0 - 1 has to end in the same negated 1 that a hand-written
  // bound uses. The LowerStep row in ConditionMatching pairs these same bounds, 0 and -1.
  EXPECT_TRUE(ExprValEqual(written.get(), stepped.get()));
}

// The first condition plays the source and the second the target. They match when they are equal
// or when the second is wider by a single step at one end.
TEST_F(QuantInstTest, ConditionMatching) {
  struct Case {
    const char *name;
    std::function<Prop *()> a;
    std::function<Prop *()> b;
    int32_t want;
    // The index gained by the step, or null for an exact match. For an upper step it is the
    // source's bound, n when i < n becomes i < n + 1; for a lower step it is the target's bound,
    // -1 when 0 <= i becomes -1 <= i.
    std::function<ExprVal *()> shift;
  };
  auto lt = [&](ExprVal *hi) { return Lt(Bound(0), hi); };
  auto le = [&](ExprVal *lo) { return Le(lo, Bound(0)); };
  // Atoms are compared by their normalized bounds, so i < 4 and i <= 3 are an exact match: both
  // mean an exclusive upper bound of 4. Direction matters, as going from i < n + 1 to i < n
  // narrows the range and is refused.
  const Case cases[] = {
      {"Equal", [&] { return And(le(C(0)), lt(N())); }, [&] { return And(le(C(0)), lt(N())); }, 1,
       [] { return nullptr; }},
      {"BothMissing", [] { return nullptr; }, [] { return nullptr; }, 1, [] { return nullptr; }},
      {"OneMissing", [&] { return lt(N()); }, [] { return nullptr; }, 0, [] { return nullptr; }},
      {"SameBoundAfterSimplification", [&] { return lt(C(4)); },
       [&] { return Le(Bound(0), C(3)); }, 1, [] { return nullptr; }},
      {"UpperStep", [&] { return And(le(C(0)), lt(N())); },
       [&] { return And(le(C(0)), lt(Add(N(), C(1)))); }, 1, [&] { return N(); }},
      {"LowerStep", [&] { return le(C(0)); }, [&] { return le(Neg(1)); }, 1,
       [] { return Neg(1); }},
      {"StepTheOtherWay", [&] { return lt(Add(N(), C(1))); }, [&] { return lt(N()); }, 0,
       [] { return nullptr; }},
      {"KindsDiffer", [&] { return lt(N()); }, [&] { return le(N()); }, 0, [] { return nullptr; }},
      {"TwoSteps", [&] { return And(le(C(0)), lt(N())); },
       [&] { return And(le(Neg(1)), lt(Add(N(), C(1)))); }, 0, [] { return nullptr; }},
      {"AndAgainstAtom", [&] { return And(le(C(0)), lt(N())); }, [&] { return lt(N()); }, 0,
       [] { return nullptr; }},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    PropPtr a(c.a());
    PropPtr b(c.b());
    ExprVal *shift = nullptr;
    EXPECT_EQ(ForallCondMatch(a.get(), b.get(), &shift, &env), c.want);
    ExprPtr got(shift);
    ExprPtr want(c.shift());
    // The shift has meaning only after a successful match, so it is not checked otherwise. The
    // smart pointer above still takes whatever was left in it.
    if (c.want == 1) {
      EXPECT_TRUE(ExprValEqual(got.get(), want.get())) << (got ? D(got.get()) : "null");
    }
  }
}

// Each usable comparison in the condition gives one instance at the outermost index it allows, and
// the instances are joined by a conjunction. If no comparison is usable, the result is true, which
// adds no information.
TEST_F(QuantInstTest, BoundaryInstances) {
  struct Case {
    const char *name;
    std::function<Prop *()> quant;  // forall i. C -> B
    std::function<Prop *()> want;
  };
  const Case cases[] = {
      {"LowerAndUpper", [&] { return RangeP(C(0), N()); },
       [&] {
         // 0 <= i allows 0 itself, and i < n allows n - 1 at most. The full range stays as a
         // premise of both instances, so an empty range such as n = 0 makes them hold trivially.
         return And(InstP(C(0), N(), C(0)),
                    InstP(C(0), N(), Sub(N(), C(1))));
       }},
      {"StrictLowerAndWideUpper",
       [&] { return Forall(Imply(And(Lt(C(0), I()), Le(I(), N())), P(I()))); },
       [&] {
         // A strict lower bound 0 < i starts at 0 + 1, and the wide upper bound i <= n ends at n.
         // The sum stays unfolded here, unlike the bounds from ForallCondBound.
         return And(Imply(And(Lt(C(0), Add(C(0), C(1))), Le(Add(C(0), C(1)), N())),
                          P(Add(C(0), C(1)))),
                    Imply(And(Lt(C(0), N()), Le(N(), N())), P(N())));
       }},
      {"GreaterForms",
       [&] { return Forall(Imply(And(Gt(I(), N()), Gt(V("m"), I())), P(I()))); },
       [&] {
         // i > n starts at n + 1 and m > i ends at m - 1. With n = 2 and m = 6 the instances are
         // at 3 and 5.
         return And(Imply(And(Gt(Add(N(), C(1)), N()), Gt(V("m"), Add(N(), C(1)))),
                          P(Add(N(), C(1)))),
                    Imply(And(Gt(Sub(V("m"), C(1)), N()), Gt(V("m"), Sub(V("m"), C(1)))),
                          P(Sub(V("m"), C(1)))));
       }},
      {"ConditionWithoutI", [&] { return Forall(Imply(Lt(V("m"), N()), P(I()))); },
       [] { return PropNewTrue(); }},
      {"Equality", [&] { return Forall(Imply(Eq(I(), N()), P(I()))); },
       [] { return PropNewTrue(); }},
      {"BoundaryNotClosed", [&] { return Forall(Imply(Lt(I(), Add(I(), N())), P(I()))); },
       [] { return PropNewTrue(); }},
      {"Disjunction", [&] { return Forall(Imply(Or(Lt(I(), N()), Lt(N(), I())), P(I()))); },
       [] { return PropNewTrue(); }},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    PropPtr quant(c.quant());
    PropPtr before(PropDeepCopy(quant.get()));
    // The body is an implication in every row, so left is the condition and right the conclusion.
    // Both are borrowed from quant, which keeps ownership.
    const Prop *body = quant->quant.body;
    PropPtr got(ForallBoundaryInstances(body->binary.left, body->binary.left, body->binary.right));
    PropPtr want(c.want());
    EXPECT_TRUE(PropositionCheckEqual(got.get(), want.get()))
        << "got:\n" << D(got.get()) << "want:\n" << D(want.get());
    EXPECT_TRUE(PropositionCheckEqual(quant.get(), before.get()));
  }
}

TEST_F(QuantInstTest, BoundaryInstancesNeedACondition) {
  PropPtr conclusion(P(Bound(0)));
  // The call ends the process when the condition is null, so the test runs it in a child process
  // and checks the exit code and the error text there.
  EXPECT_EXIT(ForallBoundaryInstances(nullptr, nullptr, conclusion.get()),
              testing::ExitedWithCode(1), "Forall prop has empty condition");
}

}  // namespace
