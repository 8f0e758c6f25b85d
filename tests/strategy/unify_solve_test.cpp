// unifySolveEntailment: its phases, answers and traces, with the false twin
// of every case that is solved.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "common/diag.h"
#include "common/settings.h"
#include "common/trace.h"
#include "strategy/unify.h"
#include "tests/strategy/unify_fixture.h"

namespace {

// Tests unifySolveEntailment from tables: a case builds a source and a target, Check solves them,
// and the leftovers, the instantiations and sometimes the binder group are compared with Want. The
// solver edits both assertions in place and returns a result or null. In these cases null goes
// with a separation atom left in the target, whereas leftover propositions or specifications still
// count as solved. Matched cells disappear from both sides, while source propositions stay. Many
// cases come in pairs that differ in one detail, so that a match made too freely fails the twin.
class UnifySolveTest : public UnifyFixture {
 protected:
  struct Want {
    bool solved;
    std::string source;
    std::string target;
    std::vector<std::pair<std::string, std::string>> inst;  // existential -> value or "none"
    std::string exists = "";  // the target's existential group afterwards, when given
  };
  struct Case {
    const char *name;
    // Called anew for each run of Check, so it has to create fresh terms every time and not hand
    // out captured ones.
    std::function<void(Assertion *source, Assertion *target)> build;
    Want want;
  };

  // Each case runs twice: on its own, and with both sides sharing their
  // facts with a sibling (two paths after a split), which must come out of
  // the solve as it went in.
  void Check(const Case &c) {
    for (bool shared : {false, true}) Check(c, shared);
  }

  void Check(const Case &c, bool shared) {
    SCOPED_TRACE(std::string(c.name) + (shared ? " (facts shared)" : ""));
    AssertionPtr source(AssertionNew());
    AssertionPtr target(AssertionNew());
    c.build(source.get(), target.get());
    // Taken after the build and before the solve, so that an edit made through a shared fact shows
    // up in the sibling's text. Without sharing the pointers stay null.
    AssertionPtr source_sibling(shared ? AssertionCopySharingFacts(source.get()) : nullptr);
    AssertionPtr target_sibling(shared ? AssertionCopySharingFacts(target.get()) : nullptr);
    const std::string source_before = shared ? Text(source_sibling.get()) : "";
    const std::string target_before = shared ? Text(target_sibling.get()) : "";
    SolveResultPtr r(unifySolveEntailment(source.get(), target.get(), &env));
    if (shared) {
      EXPECT_EQ(Text(source_sibling.get()), source_before);
      EXPECT_EQ(Text(target_sibling.get()), target_before);
    }
    EXPECT_EQ(r != nullptr, c.want.solved);
    EXPECT_EQ(Text(source.get()), c.want.source);
    EXPECT_EQ(Text(target.get()), c.want.target);
    for (const auto &[name, value] : c.want.inst) {
      int32_t id = Id(name);
      // A null result has no mapping to ask, so unsolved cases list their existentials as none.
      EXPECT_EQ(r != nullptr ? Inst(r.get(), id) : "none", value) << name;
    }
    if (!c.want.exists.empty()) { EXPECT_EQ(Exists(target.get()), c.want.exists); }
    if (r != nullptr) {
      // What could not be proved stays in the target itself: NoArithmetic leaves (v + 1) == 5
      // there while the residual and the binders of the result are empty.
      EXPECT_EQ(r->residual->prop_list, nullptr);
      EXPECT_EQ(r->residual->sep_list, nullptr);
      EXPECT_EQ(BinderGroupSize(&r->binders), 0u);
    }
  }
};

// The edge cases of the solver, each with its false twin.
TEST_F(UnifySolveTest, EdgeCases) {
  const Case cases[] = {
      {"CellInstantiatesExistential",
       [&](Assertion *s, Assertion *t) {
         AssertionAddSep(s, Cell(V("p"), C(7)));
         Exist(t, "v");
         AssertionAddSep(t, Cell(V("p"), V("v")));
       },
       {true, "emp", "emp", {{"v", "7"}}}},
      {"CellOfOtherStorageTypeStays",
       [&](Assertion *s, Assertion *t) {
         // The storage type alone differs from the case before, I64 against I32, and that is
         // enough to keep the cells apart.
         AssertionAddSep(s, Cell64(V("p"), C(7)));
         Exist(t, "v");
         AssertionAddSep(t, Cell(V("p"), V("v")));
       },
       {false, "store(p, 7, I64)", "store(p, v, I32)", {{"v", "none"}}}},
      {"CellAtOtherAddressStays",
       [&](Assertion *s, Assertion *t) {
         AssertionAddSep(s, Cell(V("q"), C(7)));
         Exist(t, "v");
         AssertionAddSep(t, Cell(V("p"), V("v")));
       },
       {false, "store(q, 7, I32)", "store(p, v, I32)", {{"v", "none"}}}},
      {"TwoCandidatesLeaveTheAtom",
       [&](Assertion *s, Assertion *t) {
         // Both cells fit, with v = 1 or v = 2. Taking the first would make the answer depend on
         // list order, so the atom stays.
         AssertionAddSep(s, Cell(V("p"), C(1)));
         AssertionAddSep(s, Cell(V("p"), C(2)));
         Exist(t, "v");
         AssertionAddSep(t, Cell(V("p"), V("v")));
       },
       {false, "store(p, 1, I32); store(p, 2, I32)", "store(p, v, I32)", {{"v", "none"}}}},
      {"AddressEqualUnderSourceEquality",
       [&](Assertion *s, Assertion *t) {
         // The fact x == q lets a cell at q serve an address written x; the fact itself is not
         // used up.
         AssertionAddProp(s, Eq(V("x"), V("q")));
         AssertionAddSep(s, Cell(V("q"), C(1)));
         AssertionAddSep(t, Cell(V("x"), C(1)));
       },
       {true, "x == q", "emp", {}}},
      {"AddressWithoutTheEqualityStays",
       [&](Assertion *s, Assertion *t) {
         AssertionAddProp(s, PropNewCompare(PROP_LE, V("x"), V("q")));
         AssertionAddSep(s, Cell(V("q"), C(1)));
         AssertionAddSep(t, Cell(V("x"), C(1)));
       },
       {false, "x <= q; store(q, 1, I32)", "store(x, 1, I32)", {}}},
      {"NoArithmetic",
       [&](Assertion *, Assertion *t) {
         // Finding v = 4 would take subtraction. The equation is left with v unbound, and the
         // result is still non-null because no atom remains.
         Exist(t, "v");
         AssertionAddProp(t, Eq(Add(V("v"), C(1)), C(5)));
       },
       {true, "emp", "(v + 1) == 5", {{"v", "none"}}, "v"}},
      {"PointerTestsOfOtherOperators",
       [&](Assertion *s, Assertion *t) {
         // Both tests are on p, so comparing operands without the operator would wrongly cancel p
         // == 0 against p != 0.
         AssertionAddProp(s, PropNewPtrTest(PROP_NOT_NULL, V("p")));
         AssertionAddProp(t, PropNewPtrTest(PROP_IS_NULL, V("p")));
       },
       {true, "p != 0", "p == 0", {}}},
      {"PointerTestOfTheSameOperator",
       [&](Assertion *s, Assertion *t) {
         AssertionAddProp(s, PropNewPtrTest(PROP_NOT_NULL, V("p")));
         AssertionAddProp(t, PropNewPtrTest(PROP_NOT_NULL, V("p")));
       },
       {true, "p != 0", "emp", {}}},
  };
  for (const Case &c : cases) Check(c);
}

// Phase 1 for every atom kind, and the atoms the others leave.
TEST_F(UnifySolveTest, SeparationAtoms) {
  const Case cases[] = {
      {"UndefinedCell",
       [&](Assertion *s, Assertion *t) {
         AssertionAddSep(s, SepNewUndefDataAt(V("p"), NimbratypeInt(0)));
         AssertionAddSep(t, SepNewUndefDataAt(V("p"), NimbratypeInt(0)));
       },
       {true, "emp", "emp", {}}},
      {"UndefinedCellAgainstCell",
       [&](Assertion *s, Assertion *t) {
         // The target asks for mere permission, but a cell with a known value does not cancel
         // against an undefined one.
         AssertionAddSep(s, Cell(V("p"), C(0)));
         AssertionAddSep(t, SepNewUndefDataAt(V("p"), NimbratypeInt(0)));
       },
       {false, "store(p, 0, I32)", "has_permission(p, I32)", {}}},
      {"ArrayBindsLengthAndValue",
       [&](Assertion *s, Assertion *t) {
         // One match binds two existentials: k takes the contents l and n the length 4.
         AssertionAddSep(s, SepNewArr(V("p"), NimbratypeInt(0), V("l"), C(4)));
         Exist(t, "n");
         Exist(t, "k");
         AssertionAddSep(t, SepNewArr(V("p"), NimbratypeInt(0), V("k"), V("n")));
       },
       {true, "emp", "emp", {{"n", "4"}, {"k", "l"}}}},
      {"ArrayOtherElement",
       [&](Assertion *s, Assertion *t) {
         // Empty texts in Want mean unchanged, and the loop below fills them in.
         AssertionAddSep(s, SepNewArr(V("p"), NimbratypeInt(0), V("l"), C(4)));
         Exist(t, "n");
         AssertionAddSep(t, SepNewArr(V("p"), NimbratypeInt64(0), V("l"), V("n")));
       },
       {false, "", "", {{"n", "none"}}}},
      {"PredicateWithTypeArguments",
       [&](Assertion *s, Assertion *t) {
         AssertionAddSep(s, TPred("Q", {TZ()}, {V("a"), C(1)}));
         Exist(t, "v");
         AssertionAddSep(t, TPred("Q", {TZ()}, {V("v"), C(1)}));
       },
       {true, "emp", "emp", {{"v", "a"}}}},
      {"PredicateOtherTypeArgument",
       [&](Assertion *s, Assertion *t) {
         // The terms alone would fit with v = a; the differing type arguments are what rules the
         // match out.
         AssertionAddSep(s, TPred("Q", {TZ()}, {V("a"), C(1)}));
         Exist(t, "v");
         AssertionAddSep(t, TPred("Q", {TNat()}, {V("v"), C(1)}));
       },
       {false, "", "", {{"v", "none"}}}},
      {"ChainOfCellsBindsInTurn",
       [&](Assertion *s, Assertion *t) {
         // store(v, w) could match either cell at first. store(p, v) gives v = q, which points
         // store(v, w) at the cell of q and gives w = 3.
         AssertionAddSep(s, Cell(V("p"), V("q")));
         AssertionAddSep(s, Cell(V("q"), C(3)));
         Exist(t, "v");
         Exist(t, "w");
         AssertionAddSep(t, Cell(V("v"), V("w")));
         AssertionAddSep(t, Cell(V("p"), V("v")));
       },
       {true, "emp", "emp", {{"v", "q"}, {"w", "3"}}}},
      {"SecondPassResolvesAnAmbiguity",
       [&](Assertion *s, Assertion *t) {
         // store(q, 1) can take just the cell of q, so p alone is left for v when the earlier atom
         // is tried again.
         AssertionAddSep(s, Cell(V("p"), C(1)));
         AssertionAddSep(s, Cell(V("q"), C(1)));
         Exist(t, "v");
         AssertionAddSep(t, Cell(V("v"), C(1)));  // two addresses fit until q's cell goes
         AssertionAddSep(t, Cell(V("q"), C(1)));
       },
       {true, "emp", "emp", {{"v", "p"}}}},
      {"AmbiguityThatStays",
       [&](Assertion *s, Assertion *t) {
         // Without a target atom at q nothing removes a candidate, and v = p and v = q remain
         // equally possible.
         AssertionAddSep(s, Cell(V("p"), C(1)));
         AssertionAddSep(s, Cell(V("q"), C(1)));
         Exist(t, "v");
         AssertionAddSep(t, Cell(V("v"), C(1)));
       },
       {false, "store(p, 1, I32); store(q, 1, I32)", "store(v, 1, I32)", {{"v", "none"}}}},
  };
  // Copied by value because the loop writes the expected texts into want.
  for (Case c : cases) {
    // An assertion with nothing in it renders as emp, so an empty string is free to serve as this
    // mark.
    if (c.want.source.empty()) {
      // Nothing happens: both sides stay as built.
      AssertionPtr s(AssertionNew());
      AssertionPtr t(AssertionNew());
      c.build(s.get(), t.get());
      c.want.source = Text(s.get());
      c.want.target = Text(t.get());
    }
    Check(c);
  }
}

// Phase 2: candidates that agree, disagree, or fail the locality check.
TEST_F(UnifySolveTest, Propositions) {
  const Case cases[] = {
      {"CandidatesAgree",
       [&](Assertion *s, Assertion *t) {
         AssertionAddProp(s, Pred("P", {V("a")}));
         AssertionAddProp(s, Pred("P", {V("a")}));
         Exist(t, "v");
         AssertionAddProp(t, Pred("P", {V("v")}));
       },
       {true, "P(a); P(a)", "emp", {{"v", "a"}}}},
      {"CandidatesDisagree",
       [&](Assertion *s, Assertion *t) {
         // The candidates ask for v = a and v = b, so v stays unbound; with just a proposition
         // left, the result is still non-null.
         AssertionAddProp(s, Pred("P", {V("a")}));
         AssertionAddProp(s, Pred("P", {V("b")}));
         Exist(t, "v");
         AssertionAddProp(t, Pred("P", {V("v")}));
       },
       {true, "P(a); P(b)", "P(v)", {{"v", "none"}}}},
      {"CandidateDroppedForACellOfTheTarget",
       [&](Assertion *s, Assertion *t) {
         // v is also the value of the unmatched cell at p. Binding it to a from P alone would
         // settle that cell's value without a source cell to support it.
         AssertionAddProp(s, Pred("P", {V("a")}));
         Exist(t, "v");
         AssertionAddProp(t, Pred("P", {V("v")}));
         AssertionAddSep(t, Cell(V("p"), V("v")));
       },
       {false, "P(a)", "P(v); store(p, v, I32)", {{"v", "none"}}}},
      {"DroppedCandidatesComeBackOnceTheOtherPlaceIsSolved",
       [&](Assertion *s, Assertion *t) {
         // P(v, w) fits both facts at first. The equation w == 1 then fixes w, P(b, 2) fails since
         // 2 is not 1, and P(a, 1) gives v = a.
         AssertionAddProp(s, Pred("P", {V("a"), C(1)}));
         AssertionAddProp(s, Pred("P", {V("b"), C(2)}));
         Exist(t, "v");
         Exist(t, "w");
         AssertionAddProp(t, Pred("P", {V("v"), V("w")}));
         AssertionAddProp(t, Eq(V("w"), C(1)));
       },
       {true, "P(a, 1); P(b, 2)", "emp", {{"v", "a"}, {"w", "1"}}}},
      {"CandidateDroppedForALocalValue",
       [&](Assertion *s, Assertion *t) {
         AssertionAddProp(s, Pred("P", {V("a")}));
         Exist(t, "v");
         AssertionAddProp(t, Pred("P", {V("v")}));
         // The program variable's value mentions v, which blocks the candidate as the cell did
         // above. Text does not show local_list, so the case is judged by P(v) staying.
         Insert(Id("prog"), V("v"), t->local_list);
       },
       {true, "P(a)", "P(v)", {{"v", "none"}}}},
      {"ClosedPropositionIsSolved",
       [&](Assertion *s, Assertion *t) {
         AssertionAddProp(s, PropNewCompare(PROP_LT, V("a"), C(3)));
         AssertionAddProp(t, PropNewCompare(PROP_LT, V("a"), C(3)));
       },
       {true, "a < 3", "emp", {}}},
      {"ClosedPropositionOffByOneStays",
       [&](Assertion *s, Assertion *t) {
         // For integers a < 3 implies a < 4, but propositions are matched as written and not by
         // arithmetic.
         AssertionAddProp(s, PropNewCompare(PROP_LT, V("a"), C(3)));
         AssertionAddProp(t, PropNewCompare(PROP_LT, V("a"), C(4)));
       },
       {true, "a < 3", "a < 4", {}}},
  };
  for (const Case &c : cases) Check(c);
}

// Phase 4 rewrites the target with source equalities; phase 5 solves target
// equalities.
TEST_F(UnifySolveTest, Equalities) {
  const Case cases[] = {
      {"ChainOfSourceEqualities",
       [&](Assertion *s, Assertion *t) {
         // R(x) becomes R(y) and then R(3). No source fact has the form R, so the rewritten
         // proposition stays visible.
         AssertionAddProp(s, Eq(V("x"), V("y")));
         AssertionAddProp(s, Eq(V("y"), C(3)));
         AssertionAddProp(t, Pred("R", {V("x")}));
       },
       {true, "x == y; y == 3", "R(3)", {}}},
      {"EachEqualityOnce",
       [&](Assertion *s, Assertion *t) {
         // The right side contains x again, so applying the equality until nothing changes would
         // never end; one use gives R((x + 1)).
         AssertionAddProp(s, Eq(V("x"), Add(V("x"), C(1))));
         AssertionAddProp(t, Pred("R", {V("x")}));
       },
       {true, "x == (x + 1)", "R((x + 1))", {}}},
      {"ExternSideIsSkipped",
       [&](Assertion *s, Assertion *t) {
         // g is extern and is not replaced, so the equality is used from right to left and a
         // becomes g.
         AssertionAddProp(s, Eq(Extern("g"), V("a")));
         AssertionAddProp(t, Pred("R", {V("a"), Extern("g")}));
       },
       {true, "g == a", "R(g, g)", {}}},
      {"ExternOnBothSidesIsNoRewrite",
       [&](Assertion *s, Assertion *t) {
         AssertionAddProp(s, Eq(Extern("g"), Extern("h")));
         AssertionAddProp(t, Pred("R", {Extern("g")}));
       },
       {true, "g == h", "R(g)", {}}},
      {"RightSideWhenLeftIsNoVariable",
       [&](Assertion *s, Assertion *t) {
         AssertionAddProp(s, Eq(Add(V("b"), C(1)), V("a")));
         AssertionAddProp(t, Pred("R", {V("a")}));
       },
       {true, "(b + 1) == a", "R((b + 1))", {}}},
      {"AddressesAreNotRewritten",
       [&](Assertion *s, Assertion *t) {
         AssertionAddProp(s, Eq(V("x"), V("q")));
         // x stands both as address and as value: just the value becomes q, which shows that the
         // two positions are treated differently.
         AssertionAddSep(t, Cell(V("x"), V("x")));
       },
       {false, "x == q", "store(x, q, I32)", {}}},
      {"MappingValuesRewritten",
       [&](Assertion *s, Assertion *t) {
         // Cancelling the cells binds v to y, and the rewriting has to reach that stored value
         // too, giving 3.
         AssertionAddSep(s, Cell(V("p"), V("y")));
         AssertionAddProp(s, Eq(V("y"), C(3)));
         Exist(t, "v");
         AssertionAddSep(t, Cell(V("p"), V("v")));
       },
       {true, "y == 3", "emp", {{"v", "3"}}}},
      {"OwnReferenceNotRewritten",
       [&](Assertion *s, Assertion *t) {
         // The source uses the same id as the target's existential, so the match binds v to
         // itself. Rewriting that entry would turn it into 3; it stays v while R(v) in the target
         // becomes R(3).
         AssertionAddSep(s, Cell(V("p"), V("v")));
         AssertionAddProp(s, Eq(V("v"), C(3)));
         Exist(t, "v");
         AssertionAddSep(t, Cell(V("p"), V("v")));
         AssertionAddProp(t, Pred("R", {V("v")}));
       },
       {true, "v == 3", "R(3)", {{"v", "v"}}}},
      {"UnboundKeyTakesTheSourceValue",
       [&](Assertion *s, Assertion *t) {
         // Here no cell binds v, so the source equality itself supplies a + 1 as the
         // instantiation.
         AssertionAddProp(s, Eq(V("v"), Add(V("a"), C(1))));
         Exist(t, "v");
         AssertionAddProp(t, Pred("R", {V("v")}));
       },
       {true, "v == (a + 1)", "R((a + 1))", {{"v", "(a + 1)"}}}},
      {"TargetEqualitySolved",
       [&](Assertion *, Assertion *t) {
         Exist(t, "v");
         AssertionAddProp(t, Eq(V("v"), F("f", {V("a")})));
       },
       {true, "emp", "emp", {{"v", "f(a)"}}}},
      {"TargetEqualityAfterRewriting",
       [&](Assertion *s, Assertion *t) {
         // The source equality rewrites a to b before the target equation is solved, hence f(b)
         // and not f(a). The unknown may stand on the right as well.
         AssertionAddProp(s, Eq(V("a"), V("b")));
         Exist(t, "v");
         AssertionAddProp(t, Eq(F("f", {V("a")}), V("v")));
       },
       {true, "a == b", "emp", {{"v", "f(b)"}}}},
      {"TargetEqualityWithUnknownsOnBothSidesStays",
       [&](Assertion *, Assertion *t) {
         Exist(t, "v");
         Exist(t, "w");
         // Binding either one would merely express an unknown by another, so both stay unbound.
         AssertionAddProp(t, Eq(V("v"), V("w")));
       },
       {true, "emp", "v == w", {{"v", "none"}, {"w", "none"}}}},
      {"TargetEqualityWithoutUnknownsStays",
       [&](Assertion *, Assertion *t) { AssertionAddProp(t, Eq(V("a"), C(2))); },
       {true, "emp", "a == 2", {}}},
  };
  for (const Case &c : cases) Check(c);
}

// The instantiations found are substituted into what remains of the target.
TEST_F(UnifySolveTest, FinalSubstitution) {
  const Case cases[] = {
      {"PropsAndSpecifications",
       [&](Assertion *s, Assertion *t) {
         AssertionAddSep(s, Cell(V("p"), C(7)));
         Exist(t, "v");
         AssertionAddSep(t, Cell(V("p"), V("v")));
         // The value 7 has to reach comparisons, predicate arguments and specifications. R((7 +
         // 1)) stays as written, since substitution does not compute 8.
         AssertionAddProp(t, PropNewCompare(PROP_LT, C(0), V("v")));
         AssertionAddProp(t, Pred("R", {Add(V("v"), C(1))}));
         AddFPSpec(t, CreateFPSpecPred(Id("S"), PolyTypeListNew(), List({V("v")})));
       },
       {true, "emp", "0 < 7; R((7 + 1)); S (7)", {{"v", "7"}}}},
      {"NothingSubstitutedWhenAtomsRemain",
       [&](Assertion *s, Assertion *t) {
         AssertionAddSep(s, Cell(V("p"), C(7)));
         Exist(t, "v");
         AssertionAddSep(t, Cell(V("p"), V("v")));
         // The cell at p is used up and suggests v = 7, yet the unmatched cell at q fails the
         // solve, so store(q, v) is not turned into store(q, 7).
         AssertionAddSep(t, Cell(V("q"), V("v")));
       },
       {false, "emp", "store(q, v, I32)", {{"v", "none"}}}},
  };
  for (const Case &c : cases) Check(c);
}

// Function-pointer specifications of the predicate form (the function form
// runs through the tool fixtures).
TEST_F(UnifySolveTest, PredicateSpecifications) {
  const Case cases[] = {
      {"Cancels",
       [&](Assertion *s, Assertion *t) {
         // The target's specification goes, while the source's stays available, as a source
         // proposition would.
         AddFPSpec(s, CreateFPSpecPred(Id("S"), Types({TZ()}), List({V("a")})));
         Exist(t, "v");
         AddFPSpec(t, CreateFPSpecPred(Id("S"), Types({TZ()}), List({V("v")})));
       },
       {true, "S {Z}(a)", "emp", {{"v", "a"}}}},
      {"OtherPredicateStays",
       [&](Assertion *s, Assertion *t) {
         // A specification left in the target does not turn the result into null.
         AddFPSpec(s, CreateFPSpecPred(Id("S"), Types({TZ()}), List({V("a")})));
         Exist(t, "v");
         AddFPSpec(t, CreateFPSpecPred(Id("U"), Types({TZ()}), List({V("v")})));
       },
       {true, "S {Z}(a)", "U {Z}(v)", {{"v", "none"}}}},
  };
  for (const Case &c : cases) Check(c);
}

// The issue's rulings: type existentials, type-variable heads, floating equalities.
TEST_F(UnifySolveTest, Decisions) {
  const Case cases[] = {
      {"TypeExistentialBoundLeavesTheResidue",
       [&](Assertion *s, Assertion *t) {
         // Matching Q gives T = list Z along with v = a. T then leaves the binder group and P is
         // rewritten, whereas v stays in the group although it is bound.
         AssertionAddSep(s, TPred("Q", {TListOf(TZ())}, {V("a")}));
         ExistType(t, "T");
         Exist(t, "v");
         AssertionAddSep(t, TPred("Q", {TVar(TypeVar("T"))}, {V("v")}));
         AssertionAddProp(t, TPropPred("P", {TVar(TypeVar("T"))}, {V("b")}));
       },
       {true, "emp", "P{list(Z )}(b)", {{"v", "a"}}, "v"}},
      {"TypeVariableAppliedToArgumentsStays",
       [&](Assertion *s, Assertion *t) {
         // Matching T(Z) with list(Z) would need T to stand for the constructor list itself. That
         // is not attempted, so T stays in the group.
         AssertionAddSep(s, TPred("Q", {TListOf(TZ())}, {V("a")}));
         ExistType(t, "T");
         AssertionAddSep(t, TPred("Q", {PolyTypeApp(TypeVar("T"), Types({TZ()}))}, {V("a")}));
       },
       {false, "Q {list(Z )}(a)", "Q {T(Z )}(a)", {}, "T"}},
      {"FloatingSourceEqualityRewritesNothing",
       [&](Assertion *s, Assertion *t) {
         // Floating equality holds between 0.0 and -0.0, which are different values, so f1 == f2
         // gives no right to replace one by the other.
         AssertionAddProp(s, Eq(Fp("f1"), Fp("f2")));
         AssertionAddProp(t, Pred("R", {Fp("f1")}));
       },
       {true, "f1 == f2", "R(f1)", {}}},
      {"FloatingSourceEqualityGivesNoAddress",
       [&](Assertion *s, Assertion *t) {
         AssertionAddProp(s, Eq(Fp("f1"), Fp("f2")));
         AssertionAddSep(s, Cell(Fp("f2"), C(1)));
         AssertionAddSep(t, Cell(Fp("f1"), C(1)));
       },
       {false, "f1 == f2; store(f2, 1, I32)", "store(f1, 1, I32)", {}}},
      {"IntegerSourceEqualityGivesTheAddress",
       [&](Assertion *s, Assertion *t) {
         AssertionAddProp(s, Eq(V("a"), V("b")));
         AssertionAddSep(s, Cell(V("b"), C(1)));
         AssertionAddSep(t, Cell(V("a"), C(1)));
       },
       {true, "a == b", "emp", {}}},
      {"FloatingTargetEqualityStays",
       [&](Assertion *, Assertion *t) {
         ExistFp(t, "fv");
         AssertionAddProp(t, Eq(Fp("fv"), Fp("f1")));
       },
       {true, "emp", "fv == f1", {}, "fv"}},
      {"IntegerTargetEqualityIsSolved",
       [&](Assertion *, Assertion *t) {
         Exist(t, "v");
         AssertionAddProp(t, Eq(V("v"), V("a")));
       },
       {true, "emp", "emp", {{"v", "a"}}, "v"}},
  };
  for (const Case &c : cases) Check(c);
}

// The type existential's binding reaches the type arguments of what stays.
TEST_F(UnifySolveTest, BoundTypeIsSubstitutedIntoTheTarget) {
  AssertionPtr source(AssertionNew());
  AssertionPtr target(AssertionNew());
  // Both Q atoms agree once T is list Z, and this match is the one source of T's value.
  AssertionAddSep(source.get(), TPred("Q", {TListOf(TZ())}, {V("a")}));
  ExistType(target.get(), "T");
  int32_t t = TypeVar("T");
  AssertionAddSep(target.get(), TPred("Q", {TVar(t)}, {V("a")}));
  AssertionAddProp(target.get(), TPropPred("P", {TVar(t)}, {V("b")}));
  // T sits inside another type here, so the expected argument is list (list Z), and a substitution
  // at the top level alone would fail.
  AddFPSpec(target.get(), CreateFPSpecPred(Id("S"), Types({TListOf(TVar(t))}), List({V("b")})));
  SolveResultPtr r(unifySolveEntailment(source.get(), target.get(), &env));
  ASSERT_NE(r, nullptr);
  PropPtr want_prop(TPropPred("P", {TListOf(TZ())}, {V("b")}));
  EXPECT_TRUE(PropositionCheckEqual(target->prop_list->prop, want_prop.get()));
  FPSpec *want_spec = CreateFPSpecPred(Id("S"), Types({TListOf(TListOf(TZ()))}), List({V("b")}));
  EXPECT_TRUE(FPSpecEqual(target->fp_spec_list->head->spec, want_spec));
  FPSpecFree(want_spec);
  // A bound type existential leaves the group and, as the next check shows, gets no entry in
  // exist_mapping.
  EXPECT_EQ(BinderGroupSize(&target->exist_list), 0u);
  EXPECT_EQ(r->exist_mapping->count, 0u);  // terms only
}

// Traces print only in verbose mode, and never in JSON output or quiet.
TEST_F(UnifySolveTest, TraceSwitches) {
  struct Case {
    const char *name;
    int32_t verbose;
    int32_t json;
    int32_t quiet;
    bool printed;
  };
  // The last two rows each add one suppressing switch to verbose mode, so json and quiet are shown
  // to work on their own.
  const Case cases[] = {
      {"Verbose", 1, 0, 0, true},
      {"Silent", 0, 0, 0, false},
      {"Json", 1, 1, 0, false},
      {"Quiet", 1, 0, 1, false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    AssertionPtr source(AssertionNew());
    AssertionPtr target(AssertionNew());
    AssertionAddSep(source.get(), Cell(V("p"), C(7)));
    Exist(target.get(), "v");
    AssertionAddSep(target.get(), Cell(V("p"), V("v")));
    // These switches are global, so they are set just for the solve and put back before the checks
    // and the continue below.
    ExecInfoOutput = c.verbose;
    JsonOutput = c.json;
    QuietOutput = c.quiet;
    testing::internal::CaptureStdout();
    SolveResultPtr r(unifySolveEntailment(source.get(), target.get(), &env));
    // Flushed while the capture is active; buffered text could otherwise be missed or reach a
    // later capture.
    fflush(stdout);
    std::string out = testing::internal::GetCapturedStdout();
    ExecInfoOutput = 0;
    JsonOutput = 0;
    QuietOutput = 0;
    EXPECT_NE(r, nullptr);
    if (!c.printed) {
      EXPECT_EQ(out, "");
      continue;
    }
    EXPECT_NE(out.find("#### Before unification\n"), std::string::npos) << out;
    EXPECT_NE(out.find("#### After unification\n"), std::string::npos) << out;
    EXPECT_NE(out.find("\nBasic:\n"), std::string::npos) << out;
    EXPECT_NE(out.find("##### exist_mapping\n"), std::string::npos) << out;
    // The trace shows raw ids: if v had id 42, the line would be 42 -> 7.
    EXPECT_NE(out.find(std::to_string(Id("v")) + " -> 7\n"), std::string::npos) << out;
  }
}

}  // namespace
