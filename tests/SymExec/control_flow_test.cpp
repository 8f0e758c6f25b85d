// Transfers between join points and the splitting of evaluated conditions,
// on hand-built states.
#include "SymExec/middle_end/ControlFlow.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "SymExec/SymExec/CexprExec.h"
#include "SymExec/SymExec/CexprExecState.h"
#include "SymExec/SymExec/Witness.h"
#include "SymExec/middle_end/SymState.h"
#include "assertions/assertion.h"
#include "assertions/expr_val.h"
#include "assertions/inner_format.h"
#include "assertions/prop.h"
#include "assertions/state_list.h"
#include "semantics/ctype.h"
#include "semantics/env.h"
#include "tests/assertions/logic_fixture.h"
#include "tests/semantics/semantic_support.h"
#include "tests/smt/entail_notation.h"

namespace {

using sem_test::FatalOf;

// Tests write formulas in prefix notation over x and y, which SetUp declares, and compare whole
// states as text. With builds an assertion, Evaluated turns it into evaluation states, and Props
// and Branches render what a transfer or split left behind. The helpers have to stay public: the
// lambdas of the death test call With through a ControlFlowTest pointer, and C++ refuses a derived
// test access to a protected member through a pointer to its base.
class ControlFlowTest : public LogicEnvTest {
 public:
  void SetUp() override {
    LogicEnvTest::SetUp();
    b_ = std::make_unique<entail_notation::Builder>(&env);
    for (const char *v : {"x", "y"}) b_->Declare(v, "Z", LOGIC_FREE);
  }
  // Takes over the C string and frees it once the cleaned copy exists. Dropping each underscore
  // followed by digits keeps variable ids out of the expected texts, so x_12 compares as x.
  static std::string Strip(char *text) {
    std::string out = std::regex_replace(text, std::regex("_[0-9]+"), "");
    free(text);
    return out;
  }
  // The propositions are added in the order given, and an empty list gives an assertion without
  // facts. The caller owns the result until it hands it to a state.
  Assertion *With(std::initializer_list<const char *> props) {
    Assertion *a = AssertionNew();
    for (const char *p : props) AssertionAddProp(a, b_->Formula(p));
    return a;
  }
  std::string Props(const Assertion *a) {
    std::string out;
    for (const PropList *n = a->prop_list; n != nullptr; n = n->next) {
      out += std::string(out.empty() ? "" : "; ") + Strip(PropTextInner(n->prop, &env, nullptr));
    }
    // The dash marks a branch that exists but holds no fact. Branches gives an empty string when
    // there is no branch at all, so the two cases stay apart in the tables.
    return out.empty() ? "-" : out;
  }
  // The branches of a NORMAL state, "|" between them; "none" for no state.
  std::string Branches(const SymState *s) {
    if (s == nullptr) return "none";
    std::string out;
    // Only the normal list is read, so the caller must pass a NORMAL state.
    for (const AssertionList *n = s->normal; n != nullptr; n = n->next) {
      out += std::string(out.empty() ? "" : " | ") + Props(n->assertion);
    }
    return out;
  }
  // Evaluation states with the given top values over copies of a branch.
  CexprExecState *Evaluated(const Assertion *branch, std::initializer_list<const char *> values) {
    CexprExecState *list = nullptr;
    std::vector<const char *> v(values);
    // Each new state is put in front of the list, so walking the values backwards leaves the
    // states in the order written: {"1", "y"} gives the state of 1 first, then that of y.
    for (auto it = v.rbegin(); it != v.rend(); ++it) {
      // Every state gets its own deep copy, so the branch stays with the caller, who can still put
      // it into an origin state.
      list = CexprExecStateNew(AssertionDeepCopy(branch), nullptr, nullptr, BinderGroup{}, list);
      StackPush(list, b_->Term(*it));
    }
    return list;
  }
  static int32_t SafetyCount(const WitnessSet *w) {
    int32_t n = 0;
    // A witness set still null after a run counts as zero, so rows that record nothing need no
    // case of their own.
    for (const SafetyCheckerWit *s = w != nullptr ? w->safety : nullptr; s != nullptr; s = s->next) n++;
    return n;
  }
  std::unique_ptr<entail_notation::Builder> b_;
};

using ControlFlowDeathTest = ControlFlowTest;

TEST_F(ControlFlowTest, CondSplitByValue) {
  struct Row {
    const char *name;
    std::vector<const char *> path;  // the branch's propositions
    const char *value;
    const char *want_true, *want_false;
    int32_t dropped;  // refuted branches, each a safety witness
  };
  // In the wanted texts "" means that the side got no branch and "-" that it got one with no fact
  // added. The constant 0 therefore gives "" and "-" with no witness, since a side ruled out by a
  // constant is not counted as refuted. With x > 0 on the path and x as the value, the false side
  // would hold x == 0 as well, so it is dropped and counted once.
  const std::vector<Row> rows = {
      {"ConstantZeroIsFalseOnly", {}, "0", "", "-", 0},
      {"NegatedZeroIsZero", {}, "(neg 0)", "", "-", 0},
      {"ConstantOneIsTrueOnly", {}, "1", "-", "", 0},
      {"SymbolicSplitsBoth", {}, "x", "x != 0", "x == 0", 0},
      {"RefutedFalseSideDropped", {"(> x 0)"}, "x", "x > 0; x != 0", "", 1},
      // The path holds x == 0 already: the false side does not add it again.
      {"RefutedTrueSideDropped", {"(== x 0)"}, "x", "", "x == 0", 1},
  };
  for (const Row &r : rows) {
    SCOPED_TRACE(r.name);
    Assertion *branch = With({});
    // The path has to be complete before Evaluated copies the branch, or the evaluation states
    // would lack its facts while the origin had them.
    for (const char *p : r.path) AssertionAddProp(branch, b_->Formula(p));
    CexprExecState *states = Evaluated(branch, {r.value});
    SymState *origin = SymStateNewNormal(AssertionListPrepend(branch, nullptr));
    SymState *t = nullptr;
    SymState *f = nullptr;
    WitnessSet *w = nullptr;
    // The test frees the evaluation states itself after the split, but not the origin, which it
    // passes on with the call.
    CondSplit(states, origin, &t, &f, &env, &w);
    EXPECT_EQ(Branches(t), r.want_true);
    EXPECT_EQ(Branches(f), r.want_false);
    EXPECT_EQ(SafetyCount(w), r.dropped);
    SymStateFree(t);
    SymStateFree(f);
    WitnessSetFree(w);
    CexprExecStateListFree(states);
  }
}

// A branch the value decides is not asked again whether it is refuted when
// the split that made its state found it not refuted and nothing ran on the
// state since. The probe marks a refuted path as found consistent: kept
// means not asked; any change after the mark (a fact, a value) asks again.
TEST_F(ControlFlowTest, DecidedBranchKeepsItsSplitsAnswer) {
  struct Row {
    const char *name;
    bool marked;
    std::function<void(CexprExecState *)> after;  // what runs on the state after the mark
    const char *want_true;
    int32_t dropped;
  };
  // No x satisfies both facts, so this text can only appear if the split trusted the mark. When
  // the split does ask, the branch is dropped with one witness.
  const char *kept = "x > 0; x == 0";
  const std::vector<Row> rows = {
      {"MarkedAndUnchanged", true, [](CexprExecState *) {}, kept, 0},
      {"NeverMarked", false, [](CexprExecState *) {}, "", 1},
      {"FactAddedSince",
       true,
       [&](CexprExecState *s) { AssertionAddProp(s->assertion, b_->Formula("(< y 3)")); },
       "", 1},
      {"ValuePushedSince",
       true,
       [&](CexprExecState *s) {
         // The new value is 1 again, so the state still decides for the true side and its stack
         // keeps its depth. Only the act of changing the stack can make the mark void. The popped
         // value belongs to the caller and is freed here.
         ExprValFree(StackPop(s));
         StackPush(s, b_->Term("1"));
       },
       "", 1},
  };
  for (const Row &r : rows) {
    SCOPED_TRACE(r.name);
    Assertion *branch = With({"(> x 0)", "(== x 0)"});
    CexprExecState *states = Evaluated(branch, {"1"});
    // The mark is set before the row's change runs, because the test is about what happens to a
    // mark that is already there.
    if (r.marked) CexprExecStateMarkChecked(states);
    r.after(states);
    SymState *t = nullptr;
    SymState *f = nullptr;
    WitnessSet *w = nullptr;
    CondSplit(states, SymStateNewNormal(AssertionListPrepend(branch, nullptr)), &t, &f, &env, &w);
    EXPECT_EQ(Branches(t), r.want_true);
    // The value 1 leaves the false side empty in every row without a witness, so the count below
    // speaks of the true side alone.
    EXPECT_EQ(Branches(f), "");
    EXPECT_EQ(SafetyCount(w), r.dropped);
    SymStateFree(t);
    SymStateFree(f);
    WitnessSetFree(w);
    CexprExecStateListFree(states);
  }
}

TEST_F(ControlFlowTest, ValueSplitPairsEveryStateWithEveryValue) {
  // Two switch values against the labels 1 and 2: a constant matches one
  // label exactly, a symbolic value splits against each.
  Assertion *branch = With({});
  // Two values against two labels make four pairs. 1 with 1 goes to eq and 1 with 2 goes to ne,
  // each without a new fact, while y lands on both sides for each label. That gives three branches
  // on either side.
  CexprExecState *states = Evaluated(branch, {"1", "y"});
  CexprExecState *labels = Evaluated(branch, {"1", "2"});
  SymState *eq = nullptr;
  SymState *ne = nullptr;
  WitnessSet *w = nullptr;
  ValueSplit(states, labels, SymStateNewNormal(AssertionListPrepend(branch, nullptr)), &eq, &ne,
             &env, &w);
  EXPECT_EQ(Branches(eq), "- | y == 1 | y == 2");
  // The order shows that the values form the outer loop. Going label by label would put y != 1,
  // from the first label, before the dash that comes from 1 against 2.
  EXPECT_EQ(Branches(ne), "- | y != 1 | y != 2");
  SymStateFree(eq);
  SymStateFree(ne);
  WitnessSetFree(w);
  CexprExecStateListFree(states);
  CexprExecStateListFree(labels);
}

TEST_F(ControlFlowTest, NormalTransfersAppendInArrivalOrder) {
  SymState *target = nullptr;
  // A null source must leave a null target null instead of creating an empty state.
  ControlFlowExec(nullptr, &target, nullptr, &env);  // nothing arrives
  EXPECT_EQ(target, nullptr);
  // The first real arrival finds no target yet, so the transfer has to set the pointer as well as
  // the branches.
  ControlFlowExec(SymStateNewNormal(AssertionListPrepend(With({"(== x 1)"}), nullptr)), &target,
                  nullptr, &env);
  ControlFlowExec(SymStateNewNormal(nullptr), &target, nullptr, &env);  // an empty state
  ControlFlowExecWithScopes(SymStateNewNormal(AssertionListPrepend(With({"(== x 2)"}), nullptr)),
                            &target, -1, &env);  // no frames are open
  ASSERT_NE(target, nullptr);
  EXPECT_EQ(target->t, NORMAL);
  EXPECT_EQ(Branches(target), "x == 1 | x == 2");
  SymStateFree(target);
}

TEST_F(ControlFlowTest, ReturnsMeetTheFunctionEnd) {
  struct Row {
    const char *name;
    bool fall_through;  // a branch reached the end without return
    bool early_value;   // the return carries a value
    int32_t want_groups, want_states;
  };
  // Groups are counted after both transfers. An early return without a value and a fall-through
  // give 1 + 1 = 2 groups, while a return that meets an end without branches stays the only one.
  const Row rows[] = {
      // A void function: the fall-through becomes a group of its own.
      {"VoidEarlyReturnAndFallThrough", true, false, 2, 1},
      {"VoidOnlyReturn", false, false, 1, 1},
      // A value with a target that has no branches: nothing is lost.
      {"ValueWithoutFallThrough", false, true, 1, 1},
  };
  for (const Row &r : rows) {
    SCOPED_TRACE(r.name);
    SymState *end = nullptr;
    // Without a fall-through a NORMAL state still arrives, but its branch list is empty.
    ControlFlowExec(SymStateNewNormal(r.fall_through ? AssertionListPrepend(With({}), nullptr)
                                                     : nullptr),
                    &end, nullptr, &env);
    ReturnStateList *ret = ReturnStateListPrepend(
        With({"(== x 3)"}), r.early_value ? ExprValNewConst(3) : nullptr, nullptr);
    // The end was NORMAL up to here if it existed at all. The arriving returns make it WITH_VAL,
    // which the checks below rely on when they read with_val.
    ControlFlowExec(SymStateNewWithVal(ReturnGroupNew(ret, nullptr, nullptr)), &end, nullptr, &env);
    ASSERT_NE(end, nullptr);
    EXPECT_EQ(end->t, WITH_VAL);
    int32_t groups = 0;
    for (ReturnGroupList *g = end->with_val; g != nullptr; g = g->next) groups++;
    EXPECT_EQ(groups, r.want_groups);
    // The arriving return comes first.
    EXPECT_EQ(Props(end->with_val->states->assertion), "x == 3");
    SymStateFree(end);
  }
  // A return into no state at all.
  SymState *end = nullptr;
  // Even with no group to carry over, the kind of the arriving state must reach the target, so the
  // end exists and is WITH_VAL.
  ControlFlowExec(SymStateNewWithVal(nullptr), &end, nullptr, &env);
  ASSERT_NE(end, nullptr);
  EXPECT_EQ(end->t, WITH_VAL);
  SymStateFree(end);
}

TEST_F(ControlFlowDeathTest, RefusedTransfers) {
  struct Row {
    const char *name;
    bool named;
    std::function<void(SymbolEnv *, ControlFlowTest *)> run;
    const char *want;
  };
  // Shared by the named and the unnamed row: a fall-through branch is already at the end when a
  // return with the value 1 arrives, and the two cannot be merged.
  auto value_after_fall_through = [](SymbolEnv *e, ControlFlowTest *t) {
    SymState *end = SymStateNewNormal(AssertionListPrepend(t->With({}), nullptr));
    ReturnStateList *ret = ReturnStateListPrepend(t->With({}), ExprValNewConst(1), nullptr);
    ControlFlowExec(SymStateNewWithVal(ReturnGroupNew(ret, nullptr, nullptr)), &end, nullptr, e);
  };
  const std::vector<Row> rows = {
      {"NonVoidNamed", true, value_after_fall_through,
       "Non-void function `f' may reach the end without returning a value\n"
       "At least one control-flow path reaches the end of the function without executing a "
       "return statement with a value.\n"
       "Other paths do return a value, so symbolic execution cannot merge the function result "
       "states.\n"},
      {"NonVoidUnnamed", false, value_after_fall_through,
       "Non-void function may reach the end without returning a value\n"
       "At least one control-flow path reaches the end of the function without executing a "
       "return statement with a value.\n"
       "Other paths do return a value, so symbolic execution cannot merge the function result "
       "states.\n"},
      {"NormalIntoReturns", false,
       [](SymbolEnv *e, ControlFlowTest *t) {
         // The reverse order of the case above: the end already collects returns when a NORMAL
         // state arrives.
         SymState *end = SymStateNewWithVal(nullptr);
         ControlFlowExec(SymStateNewNormal(AssertionListPrepend(t->With({}), nullptr)), &end,
                         nullptr, e);
       },
       "unexpected target state type in control flow exec, target type is WITH_VAL, "
       "but expected NORMAL"},
      {"ConditionOnReturns", false,
       [](SymbolEnv *e, ControlFlowTest *) {
         SymState *s = SymStateNewWithVal(nullptr);
         WitnessSet *w = nullptr;
         // The evaluated states are null, so the refusal can only come from the kind of the state.
         ExprStmtExec(&s, nullptr, e, &w);
       },
       "Internal check failed: state->t == NORMAL "
       "(SymExec/middle_end/SymExecutor:4707)"},
      {"SplitOfReturns", false,
       [](SymbolEnv *e, ControlFlowTest *) {
         SymState *t = nullptr, *f = nullptr;
         WitnessSet *w = nullptr;
         CondSplit(nullptr, SymStateNewWithVal(nullptr), &t, &f, e, &w);
       },
       "Internal check failed: ((struct SymState *)pre.ptr)->t == NORMAL "
       "(SymExec/middle_end/SymExecutor:4762)"},
  };
  for (const Row &r : rows) {
    SCOPED_TRACE(r.name);
    std::string got = FatalOf([&] {
      if (r.named) {
        // The current function is what puts a name into the message. Rows that leave named false
        // expect the wording without one.
        func_info *f = EnvNewFuncInfo(const_cast<char *>("f"), CTypeBasic(CTYPE_INT), nullptr,
                                      nullptr, &env);
        env.ephemeral->current_function = f;
      }
      r.run(&env, this);
    });
    // The whole message is compared, so rewording it, or changing the position that the internal
    // checks quote, has to be matched in the rows.
    EXPECT_EQ(got, r.want);
  }
}

}  // namespace
