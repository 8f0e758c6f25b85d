// Expression execution states: the value stack, boolean conversion, call
// outcomes, temporaries and value cases.
#include "SymExec/SymExec/CexprExecState.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <vector>

#include "assertions/assertion.h"
#include "assertions/expr_val.h"
#include "assertions/prop.h"
#include "common/hashmap.h"
#include "common/memory.h"
#include "SymExec/SymExec/LocalList.h"
#include "SymExec/SymExec/Witness.h"
#include "semantics/nimbratype.h"

namespace {

constexpr int32_t kX = 41;  // a logic variable id; nothing here prints it
constexpr int32_t kY = 42;

// V and C return new values. Most calls below take them over; where a test keeps one in a variable
// and frees it itself, the callee copies it or leaves it alone.
ExprVal *V(int32_t id) { return ExprValNewVar(id); }
ExprVal *C(uint64_t n) { return ExprValNewConst(n); }

// BinderGroupInit has to run before the group is used, so tests get their empty groups from here
// rather than from a bare declaration.
BinderGroup NoBinders() {
  BinderGroup group;
  BinderGroupInit(&group);
  return group;
}

// A group with the single binder id. The tests look for that id, or count the members, to see
// whether a group reached the states made from it.
BinderGroup BindersOf(int32_t id) {
  BinderGroup group = NoBinders();
  BinderGroupAddTerm(&group, id, "b", CoreTypeNewFreeRef(1));
  return group;
}

// An assertion with the one proposition y > 1, to see that it survives.
Assertion *Base() {
  Assertion *a = AssertionNew();
  AssertionAddProp(a, PropNewCompare(PROP_GT, V(kY), C(1)));
  return a;
}

// Builds a comparison that owns both operands. Its result goes either into a state or to SameProp,
// which frees it.
Prop *Cmp(int32_t op, ExprVal *left, ExprVal *right) { return PropNewCompare(op, left, right); }

// Frees expected but not a, so a test can write the expected proposition inline and compare it
// with one that still belongs to a state.
bool SameProp(const Prop *a, Prop *expected) {
  bool same = PropositionCheckEqual(a, expected);
  PropFree(expected);
  return same;
}

// The values of a stack list, top (head) first.
std::vector<const ExprVal *> Values(const ExprValList *list) {
  // The returned pointers are borrowed from the list and are valid only while it lives. A null
  // list, which is how a stack that was not yet created looks, gives an empty vector.
  std::vector<const ExprVal *> out;
  if (list == nullptr) return out;
  for (const ExprValListNode *n = list->head; n != nullptr; n = n->next) out.push_back(n->value);
  return out;
}

// Accepts null, so the top of an empty stack simply fails the check instead of crashing.
bool IsConst(const ExprVal *v, uint64_t n) {
  return v != nullptr && v->tag == EXPR_VAL_CONST && v->const_value == n;
}

// Compares with a temporary variable of the same id, leaving v untouched.
bool IsVar(const ExprVal *v, int32_t id) {
  ExprVal *var = V(id);
  bool same = ExprValEqual(v, var);
  ExprValFree(var);
  return same;
}

int32_t Length(const CexprExecState *s) {
  int32_t n = 0;
  for (; s != nullptr; s = s->next) ++n;
  return n;
}

// A state without assertion, stack, side propositions or binders. The null stack matters: it
// differs from a stack that was created and then emptied, and the tests use it to cover both.
CexprExecState *Bare() { return CexprExecStateNew(nullptr, nullptr, nullptr, NoBinders(), nullptr); }

// Assertions release their local tables through the executor's callbacks.
class ExecStateTest : public testing::Test {
 protected:
  // The callbacks are global, so they are installed before a test makes its first assertion and
  // reset afterwards. A test that frees assertions must use this fixture or one derived from it.
  void SetUp() override { InstallLocalListCallbacks(); }
  void TearDown() override { AssertionLocalListCallbacksReset(); }
};
using BoolConversionTest = ExecStateTest;
using CallOutcomeTest = ExecStateTest;
using StateListTest = ExecStateTest;
using TemporariesTest = ExecStateTest;
using ValueCaseTest = ExecStateTest;
using ValueStackDeathTest = ExecStateTest;
using ValueStackTest = ExecStateTest;

// ---- Value stack -------------------------------------------------------------

TEST_F(ValueStackTest, PushPopTopAndPopN) {
  // Follows one stack from not yet created, through three pushes, to empty. The first push has to
  // create the list.
  CexprExecState *s = Bare();
  EXPECT_EQ(StackTop(s), nullptr);  // a stack never created reads as empty
  EXPECT_EQ(StackTop(nullptr), nullptr);
  StackPush(s, V(kX));  // a
  StackPush(s, C(5));   // b
  StackPush(s, C(6));   // c
  EXPECT_TRUE(IsConst(StackTop(s), 6));
  // A popped value belongs to the caller, hence the free that follows.
  ExprVal *top = StackPop(s);
  EXPECT_TRUE(IsConst(top, 6));
  ExprValFree(top);
  // The deepest of the popped values first, the former top last.
  ExprValList *two = StackPopN(s, 2);
  // After 6 is popped the stack holds x below 5. Popping two gives the list x, 5, which is push
  // order and the reverse of how Values lists a stack. That suits call arguments pushed from left
  // to right.
  std::vector<const ExprVal *> got = Values(two);
  ASSERT_EQ(got.size(), 2u);
  EXPECT_TRUE(IsVar(got[0], kX));
  EXPECT_TRUE(IsConst(got[1], 5));
  EXPECT_EQ(StackTop(s), nullptr);
  // The list still exists with length 0, and StackTop answers null for it just as it did before
  // the first push.
  EXPECT_EQ(ExprValListLength(s->stack), 0);
  ExprValListFree(two);
  // n of 0 or less looks at nothing, not even the state.
  for (int32_t n : {0, -3}) {
    // A null state is accepted for counts of 0 and -3 because no pop takes place. The result is a
    // new empty list rather than null, and it still has to be freed.
    ExprValList *none = StackPopN(nullptr, n);
    ASSERT_NE(none, nullptr);
    EXPECT_TRUE(ExprValListIsEmpty(none));
    ExprValListFree(none);
  }
  CexprExecStateFree(s);
}

TEST_F(ValueStackDeathTest, FatalMessages) {
  // The bodies are stored as functions so that EXPECT_EXIT can run them in a child process. What
  // they allocate ends with that process, so they do not clean up.
  struct Case {
    const char *name;
    std::function<void()> run;
    const char *message;
  };
  const Case cases[] = {
      {"push without state", [] { StackPush(nullptr, C(1)); }, "StackPush: state is NULL"},
      {"pop without state", [] { StackPop(nullptr); }, "StackPop: state is NULL"},
      {"pop never created", [] { StackPop(Bare()); }, "StackPop: stack underflow"},
      {"pop emptied",
       [] {
         CexprExecState *s = Bare();
         StackPush(s, C(1));
         ExprValFree(StackPop(s));
         StackPop(s);
       },
       "StackPop: stack underflow"},
      {"pop n without state", [] { StackPopN(nullptr, 1); }, "StackPop: state is NULL"},
      {"pop n too many",
       [] {
         CexprExecState *s = Bare();
         StackPush(s, C(1));
         // One value is on the stack and two are asked for: the first pop succeeds and the second
         // underflows. The message is that of StackPop, and no shortened list is returned.
         StackPopN(s, 2);
       },
       "StackPop: stack underflow"},
      {"bool of nothing", [] { ExprValToBool(Base(), nullptr, nullptr); },
       "Invalid Input for ExprValToBool\\."},
      {"call bool of nothing", [] { FuncCallExecValToBool(Base(), nullptr); },
       "Invalid Input for FuncCallExecValToBool\\."},
      {"set bool on empty stack",
       [] {
         // The set's one state has no stack at all, so there is no value to convert, and the
         // conversion reports this with its own message rather than that of StackPop.
         CexprExecStateSet set{Bare(), nullptr};
         StateSetValToBool(&set);
       },
       "Stack underflow during boolean conversion \\(Empty Stack\\)\\."},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EXIT(c.run(), testing::ExitedWithCode(1), c.message);
  }
}

// ---- Boolean conversion ------------------------------------------------------

TEST_F(BoolConversionTest, ConstantsGiveOneDecidedState) {
  // 7 must become 1, not stay 7: the result is a C truth value, so a nonzero constant is reduced
  // to 1.
  struct Case {
    uint64_t value;
    uint64_t bit;
  };
  for (Case c : {Case{7, 1}, Case{0, 0}}) {
    SCOPED_TRACE(c.value);
    ExprValList *rest = ExprValListAppend(V(kY), ExprValListNew());
    // The assertion and the value are taken over by the call, while rest stays with the test. The
    // new state's stack is the truth value on top of a copy of rest, here 1 and then y.
    CexprExecState *s = ExprValToBool(Base(), C(c.value), rest);
    ASSERT_EQ(Length(s), 1);
    std::vector<const ExprVal *> stack = Values(s->stack);
    ASSERT_EQ(stack.size(), 2u);
    EXPECT_TRUE(IsConst(stack[0], c.bit));
    EXPECT_TRUE(IsVar(stack[1], kY));
    // The assertion is unchanged: still its one proposition.
    ASSERT_NE(s->assertion->prop_list, nullptr);
    EXPECT_EQ(s->assertion->prop_list->next, nullptr);
    EXPECT_TRUE(SameProp(s->assertion->prop_list->prop, Cmp(PROP_GT, V(kY), C(1))));
    EXPECT_EQ(s->side_props, nullptr);
    EXPECT_EQ(BinderGroupSize(&s->binders), 0u);
    EXPECT_EQ(s->temps, nullptr);
    // The rest was copied, not taken.
    EXPECT_EQ(ExprValListLength(rest), 1);
    ExprValListFree(rest);
    CexprExecStateListFree(s);
  }
}

TEST_F(BoolConversionTest, AVariableSplitsTrueFirst) {
  // The list stands for the values below the converted one. Both branches must get a copy of it.
  ExprValList *rest = ExprValListAppend(C(9), ExprValListNew());
  CexprExecState *s = ExprValToBool(Base(), V(kX), rest);
  ASSERT_EQ(Length(s), 2);
  struct Expect {
    int32_t op;
    uint64_t bit;
  };
  // The true branch, x != 0 with value 1, comes before the false branch, x == 0 with value 0. This
  // is the reverse of the comparison cases in the operator table, which put 0 first.
  const Expect expect[] = {{PROP_NEQ, 1}, {PROP_EQ, 0}};
  const CexprExecState *state = s;
  for (const Expect &e : expect) {
    SCOPED_TRACE(e.op);
    // The case condition is in front of the assertion's own propositions.
    const PropList *props = state->assertion->prop_list;
    ASSERT_NE(props, nullptr);
    EXPECT_TRUE(SameProp(props->prop, Cmp(e.op, V(kX), C(0))));
    ASSERT_NE(props->next, nullptr);
    EXPECT_TRUE(SameProp(props->next->prop, Cmp(PROP_GT, V(kY), C(1))));
    EXPECT_EQ(props->next->next, nullptr);
    ASSERT_NE(state->side_props, nullptr);
    // The branch condition is recorded twice: in front of the assertion's facts, and alone in
    // side_props, where a reader can find what this split added.
    EXPECT_TRUE(SameProp(state->side_props->prop, Cmp(e.op, V(kX), C(0))));
    EXPECT_EQ(state->side_props->next, nullptr);
    std::vector<const ExprVal *> stack = Values(state->stack);
    ASSERT_EQ(stack.size(), 2u);
    EXPECT_TRUE(IsConst(stack[0], e.bit));
    EXPECT_TRUE(IsConst(stack[1], 9));
    state = state->next;
  }
  ExprValListFree(rest);
  CexprExecStateListFree(s);
}

TEST_F(BoolConversionTest, StateSetListsTheLastInputStateFirst) {
  // s1 (top x, binder, a temporary) then s2 (top 5).
  CexprExecState *s2 = CexprExecStateNew(Base(), nullptr, nullptr, NoBinders(), nullptr);
  StackPush(s2, C(5));
  // The last argument links s2 behind s1, so the input order is s1, s2 and the set needs just the
  // pointer to s1.
  CexprExecState *s1 = CexprExecStateNew(Base(), nullptr, nullptr, BindersOf(kY), s2);
  StackPush(s1, C(8));
  StackPush(s1, V(kX));
  // Gives s1 a side proposition of its own, y < 3, so that the check below can see it replaced by
  // the branch condition.
  s1->side_props = PropListPrepend(Cmp(PROP_LT, V(kY), C(3)), nullptr);
  Nimbratype *type = NimbratypeInt(0);
  ExprVal *addr = V(kY);
  CexprExecStateAddTemp(s1, addr, type);  // copies both
  ExprValFree(addr);
  NimbratypeFree(type);
  // The conversion must leave the witness set alone.
  CexprExecStateSet *set = CexprExecStateSetNew();
  // Remembered before the conversion, to check that the set keeps the same pointer and to free the
  // witness set at the end.
  WitnessSet *witnesses = set->witnesses;
  ASSERT_NE(witnesses, nullptr);
  set->states = s1;
  ASSERT_EQ(StateSetValToBool(set), set);
  EXPECT_EQ(set->witnesses, witnesses);
  // s2 holds the constant 5 and gives one state; s1 holds x and gives two. The results of a later
  // input state go in front, so the order is s2, then s1 true, then s1 false.
  ASSERT_EQ(Length(set->states), 3);
  const CexprExecState *first = set->states;
  const CexprExecState *yes = first->next;
  const CexprExecState *no = yes->next;
  EXPECT_TRUE(IsConst(StackTop(const_cast<CexprExecState *>(first)), 1));
  EXPECT_EQ(first->side_props, nullptr);
  // s2 had neither binders nor temporaries, so finding none here shows that nothing of s1 leaked
  // into its result.
  EXPECT_EQ(BinderGroupSize(&first->binders), 0u);
  EXPECT_EQ(first->temps, nullptr);
  struct Expect {
    const CexprExecState *state;
    int32_t op;
    uint64_t bit;
  };
  for (const Expect &e : {Expect{yes, PROP_NEQ, 1}, Expect{no, PROP_EQ, 0}}) {
    SCOPED_TRACE(e.op);
    std::vector<const ExprVal *> stack = Values(e.state->stack);
    ASSERT_EQ(stack.size(), 2u);
    EXPECT_TRUE(IsConst(stack[0], e.bit));
    // The converted x was popped before its truth value was pushed, so 8 lies directly below the
    // result.
    EXPECT_TRUE(IsConst(stack[1], 8));
    // The old side propositions are dropped; the branch condition alone.
    ASSERT_NE(e.state->side_props, nullptr);
    EXPECT_EQ(e.state->side_props->next, nullptr);
    EXPECT_TRUE(SameProp(e.state->side_props->prop, Cmp(e.op, V(kX), C(0))));
    EXPECT_NE(BinderGroupFindById(const_cast<BinderGroup *>(&e.state->binders), kY), nullptr);
    ASSERT_NE(e.state->temps, nullptr);
    EXPECT_TRUE(IsVar(e.state->temps->addr, kY));
  }
  EXPECT_NE(yes->temps, no->temps);  // each its own copy
  CexprExecStateSetFree(set);
  // The witness set is still the caller's: freeing it here must be its only release.
  WitnessSetFree(witnesses);
}

// A constant converted adds no fact: what the facts' last check saw still
// holds for them (not for the stack, which changed). A symbolic value splits
// into states with a new fact each, which nothing has checked.
TEST_F(BoolConversionTest, ConstantKeepsItsFactsCheck) {
  for (bool symbolic : {false, true}) {
    SCOPED_TRACE(symbolic ? "symbolic" : "constant");
    CexprExecState *s = CexprExecStateNew(Base(), nullptr, nullptr, NoBinders(), nullptr);
    AssertionAddProp(s->assertion, Cmp(PROP_LT, V(kY), C(3)));
    // The mark is set while the facts are final but before the push, so the later stack change
    // alone makes the state differ from what was checked.
    CexprExecStateMarkChecked(s);
    StackPush(s, symbolic ? V(kX) : C(7));
    CexprExecStateSet *set = CexprExecStateSetNew();
    set->states = s;
    StateSetValToBool(set);
    ASSERT_EQ(Length(set->states), symbolic ? 2 : 1);
    for (const CexprExecState *out = set->states; out != nullptr; out = out->next) {
      // For the constant 7 the facts are still those that were marked. For x each result has
      // gained x != 0 or x == 0, so the mark no longer covers them. The second check fails in both
      // cases, because the stack has changed.
      EXPECT_EQ(CexprExecStateFactsAsChecked(out), !symbolic);
      EXPECT_FALSE(CexprExecStateCheckedAsIs(out));
    }
    // Freed before the set, because the pointer to the witnesses is read out of the set.
    WitnessSetFree(set->witnesses);
    CexprExecStateSetFree(set);
  }
}

TEST_F(BoolConversionTest, CallOutcomes) {
  // A call outcome carries its value in ret instead of on a stack. Otherwise the rules match the
  // state version: the constant 3 gives one outcome with value 1 and no side proposition.
  FuncCallExecVal *one = FuncCallExecValToBool(Base(), C(3));
  ASSERT_NE(one, nullptr);
  EXPECT_EQ(one->next, nullptr);
  EXPECT_TRUE(IsConst(one->ret, 1));
  EXPECT_EQ(one->side_props, nullptr);
  FuncCallExecValListFree(one);

  FuncCallExecVal *two = FuncCallExecValToBool(Base(), V(kX));
  ASSERT_NE(two, nullptr);
  ASSERT_NE(two->next, nullptr);
  EXPECT_TRUE(IsConst(two->ret, 1));
  EXPECT_TRUE(IsConst(two->next->ret, 0));
  EXPECT_TRUE(SameProp(two->assertion->prop_list->prop, Cmp(PROP_NEQ, V(kX), C(0))));
  EXPECT_TRUE(SameProp(two->next->side_props->prop, Cmp(PROP_EQ, V(kX), C(0))));
  FuncCallExecValListFree(two);

  // In place over a list: o1 (x, a binder) then o2 (4) gives o2's outcome,
  // then o1's true and false outcomes, each with o1's binder.
  FuncCallExecVal *list = FuncCallExecValNew(
      Base(), V(kX), PropListPrepend(Cmp(PROP_LT, V(kY), C(3)), nullptr), BindersOf(kY),
      FuncCallExecValNew(Base(), C(4), nullptr, NoBinders(), nullptr));
  // Takes the address of the list because the head changes: the old outcomes are replaced and the
  // new first one comes from o2.
  FuncCallExecValListToBool(&list);
  ASSERT_NE(list, nullptr);
  const FuncCallExecVal *o = list;
  // The value 4 of o2 gives 1 with no binder. Then o1 gives 1 and 0 for its true and false branch,
  // each with the one binder of o1.
  const uint64_t bits[] = {1, 1, 0};
  const size_t binders[] = {0, 1, 1};
  // o moves along with i, and the null check comes first in the body, so a list that is too short
  // fails cleanly. After three steps o must be null, which rules out a longer one.
  for (int32_t i = 0; i < 3; ++i, o = o->next) {
    SCOPED_TRACE(i);
    ASSERT_NE(o, nullptr);
    EXPECT_TRUE(IsConst(o->ret, bits[i]));
    EXPECT_EQ(BinderGroupSize(&o->binders), binders[i]);
  }
  EXPECT_EQ(o, nullptr);
  FuncCallExecValListFree(list);
}

// ---- Temporaries ---------------------------------------------------------------

TEST_F(TemporariesTest, CopiedInOrder) {
  CexprExecState *from = Bare();
  Nimbratype *type = NimbratypeInt(1);
  // Both addresses stay with the test and are freed at the end, so each state must hold copies of
  // them.
  ExprVal *a1 = V(1), *a2 = V(2);
  CexprExecStateAddTemp(from, a1, type);
  CexprExecStateAddTemp(from, a2, type);  // newest first
  // A null address, a null type or a null state makes the call do nothing. The list therefore
  // still has its two entries, 2 in front of 1.
  CexprExecStateAddTemp(from, nullptr, type);
  CexprExecStateAddTemp(from, a1, nullptr);
  CexprExecStateAddTemp(nullptr, a1, type);
  ASSERT_NE(from->temps, nullptr);
  EXPECT_TRUE(IsVar(from->temps->addr, 2));
  ASSERT_NE(from->temps->next, nullptr);
  EXPECT_TRUE(IsVar(from->temps->next->addr, 1));
  EXPECT_EQ(from->temps->next->next, nullptr);

  CexprExecState *to = Bare();
  CexprExecStateAddTemp(to, a1, type);  // replaced, not kept
  CexprExecStateCopyTemps(to, from);
  // A null source is ignored and does not clear the target: the check below still finds both
  // temporaries in it. A null target is ignored as well.
  CexprExecStateCopyTemps(to, nullptr);
  CexprExecStateCopyTemps(nullptr, from);
  CexprExecState *list = CexprExecStateNew(nullptr, nullptr, nullptr, NoBinders(), Bare());
  // Gives every state of the list the same temporaries. The pointer comparison below shows that
  // they are copies, which lets each state be freed on its own.
  CexprExecStateListSetTemps(list, from->temps);
  for (const CexprExecState *s : std::vector<const CexprExecState *>{to, list, list->next}) {
    ASSERT_NE(s->temps, nullptr);
    EXPECT_NE(s->temps, from->temps);
    EXPECT_TRUE(IsVar(s->temps->addr, 2));
    ASSERT_NE(s->temps->next, nullptr);
    EXPECT_TRUE(IsVar(s->temps->next->addr, 1));
    EXPECT_EQ(s->temps->next->next, nullptr);
  }
  ExprValFree(a1);
  ExprValFree(a2);
  NimbratypeFree(type);
  CexprExecStateFree(from);
  CexprExecStateFree(to);
  CexprExecStateListFree(list);
}

// ---- Lists -----------------------------------------------------------------------

TEST_F(StateListTest, AppendConcatReverseEqualAndAssertions) {
  // Appending to null starts a new list, so the result has to be assigned back, as the next call
  // does.
  CexprExecState *list = CexprExecStateAppend(nullptr, Base(), nullptr, nullptr, NoBinders());
  list = CexprExecStateAppend(list, nullptr, ExprValListAppend(C(2), ExprValListNew()), nullptr,
                              NoBinders());
  ASSERT_EQ(Length(list), 2);
  // Joining a list to itself must change nothing. Linking its tail to its own head would make a
  // ring, and Length or a free would then not end.
  EXPECT_EQ(CexprExecStateListConcat(list, list), list);  // the same list once
  EXPECT_EQ(Length(list), 2);
  EXPECT_EQ(CexprExecStateListConcat(nullptr, list), list);
  EXPECT_EQ(CexprExecStateListConcat(list, nullptr), list);
  // Assertions: copies in order; none is copied as none.
  AssertionList *asserts = CexprExecStateListAssertions(list);
  ASSERT_NE(asserts, nullptr);
  EXPECT_NE(asserts->assertion, list->assertion);
  ASSERT_NE(asserts->next, nullptr);
  EXPECT_EQ(asserts->next->assertion, nullptr);
  AssertionListFree(asserts);

  CexprExecState *other = CexprExecStateAppend(nullptr, nullptr, nullptr, nullptr, NoBinders());
  other = CexprExecStateAppend(other, nullptr, ExprValListAppend(C(2), ExprValListNew()), nullptr,
                               NoBinders());
  EXPECT_TRUE(CexprExecStateListEqual(list, other));  // assertions are not compared
  // The left list has two states and the right one a single state, so a difference in length alone
  // makes them unequal.
  EXPECT_FALSE(CexprExecStateListEqual(list, other->next));
  // Reversing relinks the list and returns the new head. The state holding 2 now comes first and
  // the one without a stack second, so the comparison with list fails at the first pair.
  other = CexprExecStateListReverse(other);
  EXPECT_FALSE(CexprExecStateListEqual(list, other));
  EXPECT_TRUE(IsConst(StackTop(other), 2));
  EXPECT_EQ(CexprExecStateListEmpty(), nullptr);
  CexprExecStateListFree(list);
  CexprExecStateListFree(other);
}

TEST_F(CallOutcomeTest, ListsAssertionsAndEquality) {
  // Builds three outcomes: the value 1 with an assertion, one with neither value nor assertion,
  // and x with an assertion and a binder. The middle one checks that null parts are tolerated.
  FuncCallExecVal *list = FuncCallExecValAppend(FuncCallExecValListEmpty(), Base(), C(1), nullptr,
                                                NoBinders());
  list = FuncCallExecValAppend(list, nullptr, nullptr, nullptr, NoBinders());
  list = FuncCallExecValListConcat(list, FuncCallExecValNew(Base(), V(kX), nullptr, BindersOf(kY),
                                                            nullptr));
  EXPECT_EQ(FuncCallExecValListConcat(list, list), list);
  AssertionList *asserts = FuncCallExecValListAssertions(list);
  // The outcome without assertion is skipped.
  ASSERT_NE(asserts, nullptr);
  // Two assertions come out of three outcomes. The state version behaves differently and keeps a
  // null entry, so positions match there but not here.
  ASSERT_NE(asserts->next, nullptr);
  EXPECT_EQ(asserts->next->next, nullptr);
  EXPECT_NE(asserts->assertion, nullptr);
  EXPECT_NE(asserts->next->assertion, nullptr);
  AssertionListFree(asserts);

  // Has the same values and binders as list but no assertions, so the equality below shows that
  // assertions are left out of the comparison.
  FuncCallExecVal *same = FuncCallExecValNew(
      nullptr, C(1), nullptr, NoBinders(),
      FuncCallExecValNew(nullptr, nullptr, nullptr, NoBinders(),
                         FuncCallExecValNew(nullptr, V(kX), nullptr, BindersOf(kY), nullptr)));
  EXPECT_TRUE(FuncCallExecValListEqual(list, same));
  same = FuncCallExecValListReverse(same);
  EXPECT_FALSE(FuncCallExecValListEqual(list, same));
  EXPECT_FALSE(FuncCallExecValListEqual(list, list->next));
  FuncCallExecValListFree(list);
  FuncCallExecValListFree(same);
}

TEST_F(CallOutcomeTest, ResultsAndSpecApplicationReleaseEverything) {
  FuncCallExecRes *res = FuncCallExecResNew();
  ASSERT_NE(res->witnesses, nullptr);
  res->outcomes = FuncCallExecValNew(Base(), V(kX), nullptr, BindersOf(kY), nullptr);
  // Allocated with xmalloc and filled in by hand, because SpecApplyResultFree releases the struct
  // itself along with its result and its map.
  SpecApplyResult *result = static_cast<SpecApplyResult *>(xmalloc(sizeof(SpecApplyResult)));
  result->res = res;
  // The keys are plain integers packed as hash keys and need no release. The map owns its values
  // and frees them through the callback, so the variable inserted below must not be freed by the
  // test.
  result->exist_map = HashMapNew(IntKeyHash, IntKeyEqual, IntKeyNoFree, ExprValFreeCallback);
  HashMapInsert(result->exist_map, IntToHashKey(kX), V(kY));
  SpecApplyResultFree(result);  // LeakSanitizer checks that nothing stays
  SpecApplyResultFree(nullptr);
  FuncCallExecResFree(nullptr);
}

TEST_F(ValueCaseTest, BuildConcatAndFreeNodes) {
  EXPECT_EQ(ValueCaseListEmpty(), nullptr);
  // The two values are kept in variables because the case nodes only point to them. The comparison
  // of list->next->value with v2 relies on no copy being made.
  ExprVal *v1 = C(1), *v2 = C(2);
  ValueCase *first = ValueCaseNew(v1, nullptr, nullptr);
  ValueCase *list = ValueCaseListConcat(first, ValueCaseNew(v2, nullptr, nullptr));
  // Joining the list to itself must return it unchanged, the same guard against a ring as for
  // states and call outcomes.
  EXPECT_EQ(ValueCaseListConcat(list, list), list);
  ASSERT_EQ(list, first);
  ASSERT_NE(list->next, nullptr);
  EXPECT_EQ(list->next->value, v2);
  ValueCaseListFreeNodes(list);  // the values stay the caller's
  ExprValFree(v1);
  ExprValFree(v2);
}

}  // namespace
