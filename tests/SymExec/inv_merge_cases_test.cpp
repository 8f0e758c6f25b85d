// Merging branches into full invariant and Assert cases, with annotations
// lowered from C text: which group builds a case's states, which only
// entails them, what continues, and what no case accepts.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "SymExec/SymExec/Witness.h"
#include "SymExec/middle_end/InvMerge.h"
#include "assertions/assertion.h"
#include "assertions/state_list.h"
#include "common/list.h"
#include "common/memory.h"
#include "frontend/partial_stmt.h"
#include "tests/assertions/lower_spec_support.h"
#include "tests/semantics/semantic_support.h"

namespace {

using lower_spec_test::LowerSession;
using sem_test::FatalOf;

const char kProto[] = "int f(int x, int *p) /*@ s With (n : Z) Require REQ Ensure ENS */;\n";

class InvMergeCasesTest : public testing::Test {
 protected:
  LowerSession s;
  // The arriving state is "x == 5" lowered; the case's assertion is the
  // Ensure text, checked.
  void SetUp() override {
    s.Load(kProto, "x == 5", "x >= 0");
    base_ = s.LowerStatement();  // the session owns it
    s.Check(s.Ensure());
  }
  AssertionList *Arriving(std::initializer_list<const char *> names) {
    const AssertionList *base = base_;
    AssertionList *list = nullptr;
    for (const char *n : names) {
      Assertion *a = AssertionDeepCopy(base->assertion);
      if (std::string(n) != "-") a->branch_name = xstrdup(n);
      a->spec_name = xstrdup("s");
      list = AssertionListAppend(a, list);
    }
    return list;
  }
  // A full case (written with Assert) over the checked Ensure text.
  InvCase *Case(const char *name, std::initializer_list<const char *> selectors, InvCase *next) {
    InvCase *c = InvCaseNew(name != nullptr ? xstrdup(name) : nullptr,
                            ParsedAssertionCopy(s.Ensure()), 0, nullptr, next);
    if (selectors.size() > 0) {
      c->branch_selectors = StringListNew();
      for (const char *sel : selectors) StringListAppend(xstrdup(sel), c->branch_selectors);
    }
    return c;
  }
  static int32_t Length(const AssertionList *l) {
    int32_t n = 0;
    for (; l != nullptr; l = l->next) n++;
    return n;
  }
  static int32_t Groups(const InvCase *c) {
    int32_t n = 0;
    for (const BranchGroupList *g = c->states; g != nullptr; g = g->next) n++;
    return n;
  }
  static int32_t Entails(const WitnessSet *w) {
    int32_t n = 0;
    for (const EntailWit *e = w->entail; e != nullptr; e = e->next) n++;
    return n;
  }
  static std::string Names(const AssertionList *list) {
    std::string out;
    for (; list != nullptr; list = list->next) {
      const char *n = list->assertion->branch_name;
      out += std::string(out.empty() ? "" : " ") + (n != nullptr ? n : "-");
    }
    return out;
  }
  SymbolEnv *env() { return s.env(); }
  const AssertionList *base_ = nullptr;
};

using InvMergeCasesDeathTest = InvMergeCasesTest;

TEST_F(InvMergeCasesTest, FirstGroupBuildsTheLoopCaseLaterGroupsOnlyEntail) {
  // Two groups a and b reach one case that selects every branch.
  InvCase *cases = Case(nullptr, {"all"}, nullptr);
  AssertionList *arriving = Arriving({"a", "b"});
  WitnessSet *w = WitnessSetNew();
  AssertionList *next = MergeInvariantCases(arriving, cases, w, env());
  EXPECT_EQ(Length(next), 1);  // only the group that built the states continues
  EXPECT_EQ(Groups(cases), 1);
  EXPECT_EQ(Entails(w), 2);    // both groups entail the case
  EXPECT_EQ(Names(next), "a");
  // The continuing copy has fresh existentials: no id is shared with the
  // stored states, which later arrivals must entail.
  const Assertion *stored = cases->states->group->list->assertion;
  for (size_t i = 0; i < BinderGroupSize(&next->assertion->exist_list); i++) {
    int32_t id = BinderGroupAt(const_cast<BinderGroup *>(&next->assertion->exist_list), i)->id;
    EXPECT_EQ(BinderGroupFindById(const_cast<BinderGroup *>(&stored->exist_list), id), nullptr);
  }
  // The body's branches come back: nothing continues, one more witness.
  AssertionList *back = MergeInvariantCases(next, cases, w, env());
  EXPECT_EQ(back, nullptr);
  EXPECT_EQ(Entails(w), 3);
  EXPECT_EQ(Groups(cases), 1);
  AssertionListFree(back);
  AssertionListFree(next);
  AssertionListFree(arriving);
  WitnessSetFree(w);
  InvCaseListFree(cases);
}

TEST_F(InvMergeCasesTest, UnmatchedGroupsAreKeptNotContinued) {
  InvCase *cases = Case(nullptr, {"a"}, nullptr);
  AssertionList *arriving = Arriving({"a", "b", "b"});
  WitnessSet *w = WitnessSetNew();
  AssertionListPair *pair = MergeInvariantCasesPair(arriving, cases, w, env());
  EXPECT_EQ(Names(pair->first), "a");
  EXPECT_EQ(Names(pair->second), "b b");
  EXPECT_EQ(Entails(w), 1);
  AssertionListPairFree(pair);
  AssertionListFree(arriving);
  WitnessSetFree(w);
  InvCaseListFree(cases);
}

TEST_F(InvMergeCasesTest, NamedCasesAndTransitions) {
  // Cases x and y; branch a is directed to y, branch b to x.
  InvCase *cases = Case("x", {"all"}, Case("y", {"all"}, nullptr));
  ParsedCaseTransition *t = ParsedCaseTransitionNew(
      StringListAppend(xstrdup("a"), StringListNew()), xstrdup("y"),
      ParsedCaseTransitionNew(StringListAppend(xstrdup("b"), StringListNew()), xstrdup("x"), nullptr));
  AssertionList *arriving = Arriving({"a", "b"});
  WitnessSet *w = WitnessSetNew();
  AssertionListPair *pair = MergeInvariantCasesAssignedPair(arriving, cases, t, w, env());
  // Each continuing state is named by its case, in arrival order.
  EXPECT_EQ(Names(pair->first), "y x");
  EXPECT_EQ(pair->second, nullptr);
  EXPECT_EQ(Groups(cases), 1);
  EXPECT_EQ(Groups(cases->next), 1);
  AssertionListPairFree(pair);
  AssertionListFree(arriving);
  ParsedCaseTransitionListFree(t);
  WitnessSetFree(w);
  InvCaseListFree(cases);
}

TEST_F(InvMergeCasesTest, AssertCasesKeepTheirPositions) {
  // An Assert with cases x and y over branches x, other, y: each selected
  // branch is checked against its own case and stays where it was.
  InvCase *cases = Case("x", {"x"}, Case("y", {"y"}, nullptr));
  AssertionList *arriving = Arriving({"x", "other", "y"});
  StringList *selectors = StringListNew();
  StringListAppend(xstrdup("x"), selectors);
  StringListAppend(xstrdup("y"), selectors);
  BranchSelection sel;
  BranchSelect(&sel, arriving, selectors, nullptr);
  WitnessSet *w = WitnessSetNew();
  AssertionList *merged = MergeAssertCases(sel.selected, cases, w, env());
  EXPECT_EQ(Names(merged), "x y");
  EXPECT_EQ(Entails(w), 2);
  AssertionList *rebuilt = BranchSelectionRebuild(sel.positions, merged, sel.rest);
  sel.rest = nullptr;
  EXPECT_EQ(Names(rebuilt), "x other y");
  // A second arrival only entails the stored states and continues nowhere:
  // a full Assert is how a loop without invariant cases closes.
  AssertionList *again = MergeAssertCases(sel.selected, cases, w, env());
  EXPECT_EQ(Names(again), "");
  EXPECT_EQ(Entails(w), 4);
  AssertionListFree(again);
  AssertionListFree(rebuilt);
  BranchSelectionFree(&sel);
  StringListFree(selectors);
  WitnessSetFree(w);
  InvCaseListFree(cases);
}

TEST_F(InvMergeCasesDeathTest, NoCaseWithoutUnmatchedSlot) {
  std::string got = FatalOf([this] {
    InvCase *cases = Case("x", {"x"}, nullptr);
    WitnessSet *w = WitnessSetNew();
    AssertionList *arriving = Arriving({"b"});
    arriving->assertion->next_branch_name = xstrdup("z");
    MergeInvariantCases(arriving, cases, w, env());
  });
  EXPECT_EQ(got, "Branch with which exited is not found in invariant z");
}

}  // namespace
