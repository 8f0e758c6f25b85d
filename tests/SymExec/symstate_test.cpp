// Symbolic states and execution-state scope frames.
#include "SymExec/middle_end/SymState.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>

#include "SymExec/Paras.h"
#include "SymExec/SymExec/LocalList.h"
#include "SymExec/SymExec/Witness.h"
#include "SymExec/Trans/Cexpr.h"
#include "SymExec/VerifyReport.h"
#include "assertions/basic_format.h"
#include "assertions/format_dispatch.h"
#include "assertions/inner_format.h"
#include "assertions/prop.h"
#include "assertions/state_list.h"
#include "common/list.h"
#include "semantics/env.h"
#include "tests/assertions/assertion_catalogue.h"
#include "tests/common/child_run.h"
#include "tests/common/printed.h"

namespace {

using namespace catalogue;

// Copies a C string that the callee allocated into a std::string and frees it. Null becomes
// "<null>", since a std::string must not be built from a null pointer, and a missing text then
// differs from an empty one in comparisons; free accepts null as well.
std::string Take(char *text) {
  std::string s = text != nullptr ? text : "<null>";
  free(text);
  return s;
}

// Each test gets freshly initialised catalogue data. AssertionFormat is a global that the tests
// overwrite freely, so TearDown puts back the value found at the start; without that, one test's
// format would decide what the next one prints.
class SymStateTest : public testing::Test {
 protected:
  CatalogueWorld w;
  // This initialiser runs when the fixture is constructed, ahead of SetUp and the test body, so it
  // captures the value from before any assignment in the test.
  int32_t saved_format_ = AssertionFormat;
  void SetUp() override { CatalogueWorldInit(&w); }
  void TearDown() override {
    CatalogueWorldFree(&w);
    AssertionFormat = saved_format_;
  }
  // Builds a new list on each call, which the caller must release, either directly or through the
  // state it is put into.
  AssertionList *TwoBranches() {
    return AssertionListAppend(PreState(&w), AssertionListPrepend(TwoX(&w), nullptr));
  }
  // Two return statements: the first returning 1 and 2, the second 3.
  ReturnGroupList *TwoGroups() {
    // The inner prepend runs first and the append then adds behind it, so the values stand in the
    // order 1, 2, which the printing test relies on.
    ReturnStateList *first =
        ReturnStateListAppend(PreState(&w), C(2), ReturnStateListPrepend(TwoX(&w), C(1), nullptr));
    ReturnStateList *second = ReturnStateListPrepend(TwoX(&w), C(3), nullptr);
    // The last argument is the following group: the one holding 3 is linked behind the one holding
    // 1 and 2.
    return ReturnGroupNew(first, nullptr, ReturnGroupNew(second, nullptr, nullptr));
  }
};

using SymStateDeathTest = SymStateTest;

// Distinguishes two kinds of emptiness. A null state is empty and copies to null, while a record
// around a null list is empty too but copies to another record, which has to be freed.
TEST_F(SymStateTest, EmptyStatesOfBothKinds) {
  EXPECT_EQ(SymStateEmpty(), nullptr);
  EXPECT_TRUE(SymStateIsEmpty(nullptr));
  EXPECT_EQ(SymStateCopy(nullptr), nullptr);
  SymStateFree(nullptr);
  SymState *normal = SymStateNewNormal(nullptr);
  SymState *with_val = SymStateNewWithVal(nullptr);
  for (SymState *state : {normal, with_val}) {
    EXPECT_TRUE(SymStateIsEmpty(state));
    SymState *copy = SymStateCopy(state);
    ASSERT_NE(copy, nullptr);  // still a state, though empty
    EXPECT_EQ(copy->t, state->t);
    EXPECT_TRUE(SymStateIsEmpty(copy));
    SymStateFree(copy);
    SymStateFree(state);
  }
}

TEST_F(SymStateTest, CopyAndReleaseBothKinds) {
  // Format 1 gives text for both kinds of state. Under format 2 a WITH_VAL state yields an empty
  // text, so the comparison of copy and origin would hold trivially and the later non-empty check
  // would fail.
  AssertionFormat = 1;
  SymState *normal = SymStateNewNormal(TwoBranches());
  SymState *with_val = SymStateNewWithVal(TwoGroups());
  for (SymState *state : {normal, with_val}) {
    SCOPED_TRACE(state->t);
    EXPECT_FALSE(SymStateIsEmpty(state));
    SymState *copy = SymStateCopy(state);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->t, state->t);
    EXPECT_NE(copy->list, state->list);  // deep
    EXPECT_EQ(Take(SymStateToString(copy, &w.env)), Take(SymStateToString(state, &w.env)));
    SymStateFree(state);  // the copy outlives its origin
    EXPECT_NE(Take(SymStateToString(copy, &w.env)), "");
    SymStateFree(copy);
  }
  // A NORMAL record turned into WITH_VAL after its list was moved out.
  SymState *state = SymStateNewNormal(TwoBranches());
  AssertionList *moved = state->normal;
  // Detaching the list leaves `moved` as its sole holder here, so the test can free it once after
  // the record has taken on the groups, and SymStateFree then deals with the groups alone.
  state->normal = nullptr;
  SymStateSetWithVal(state, TwoGroups());
  EXPECT_EQ(state->t, WITH_VAL);
  AssertionListFree(moved);
  SymStateFree(state);
}

TEST_F(SymStateTest, TextsAndPrintoutsByFormat) {
  SymState *normal = SymStateNewNormal(TwoBranches());
  SymState *with_val = SymStateNewWithVal(TwoGroups());
  for (int32_t format : {0, 1, 2, 3, 4}) {
    SCOPED_TRACE(format);
    AssertionFormat = format;
    EXPECT_EQ(Take(SymStateToString(nullptr, &w.env)), "Empty SymState\n");
    EXPECT_EQ(PrintedStdout([&] { SymStatePrint(nullptr, &w.env); }), "Empty SymState\n");
    // This may be null for a format that produces no list text. The state's own text must then be
    // an empty string rather than null, which Take would show as "<null>".
    char *list_text = AssertionListToStr(normal->normal, &w.env);
    EXPECT_EQ(Take(SymStateToString(normal, &w.env)), list_text ? Take(list_text) : "");
    EXPECT_EQ(PrintedStdout([&] { SymStatePrint(normal, &w.env); }),
              PrintedStdout([&] { PrintAssertionListByFormat(normal->normal, &w.env); }));
  }
  // Only the first group shows, each of its states once, in order.
  AssertionFormat = 1;
  // The string and the printout are built separately, so both go through the same checks.
  for (const std::string &text :
       {Take(SymStateToString(with_val, &w.env)),
        PrintedStdout([&] { SymStatePrint(with_val, &w.env); })}) {
    EXPECT_EQ(CountOccurrences(text, "Return Value: 1"), 1u) << text;
    EXPECT_EQ(CountOccurrences(text, "Return Value: 2"), 1u) << text;
    // The value 3 belongs to the second group, so finding it would mean that the printer had
    // walked past the first.
    EXPECT_EQ(CountOccurrences(text, "Return Value: 3"), 0u) << text;
    EXPECT_LT(text.find("Return Value: 1"), text.find("Return Value: 2")) << text;
  }
  // A format without printer shows nothing.
  AssertionFormat = 2;
  EXPECT_EQ(Take(SymStateToString(with_val, &w.env)), "");
  EXPECT_EQ(PrintedStdout([&] { SymStatePrint(with_val, &w.env); }), "");
  SymStateFree(normal);
  SymStateFree(with_val);
}

TEST_F(SymStateTest, TuplesPrintInTheInnerFormatOnly) {
  // The tuple lives on the stack and printing leaves its lists intact, so the test frees the two
  // non-null ones itself at the end.
  AsrtTuple tuple{TwoBranches(), nullptr, AssertionListPrepend(TwoX(&w), nullptr)};
  AssertionFormat = 1;
  std::string inner = PrintedStdout([&] { AsrtTuplePrint(&tuple, &w.env); });
  // Checked before the comparison, because two empty printouts would also be equal.
  EXPECT_NE(inner, "");
  EXPECT_EQ(inner, PrintedStdout([&] { PrintAsrtTupleInner(&tuple, &w.env); }));
  // Format 3 is left out because it has a tuple printer of its own, which the next test covers.
  for (int32_t format : {0, 2, 4}) {
    SCOPED_TRACE(format);
    AssertionFormat = format;
    EXPECT_EQ(PrintedStdout([&] { AsrtTuplePrint(&tuple, &w.env); }), "");
  }
  AssertionListFree(tuple.normal);
  AssertionListFree(tuple.continue_list);
}

TEST_F(SymStateTest, TuplesPrintInTheBasicFormatWhenSelected) {
  AsrtTuple tuple{TwoBranches(), nullptr, nullptr};
  AssertionFormat = 3;
  std::string basic = PrintedStdout([&] { AsrtTuplePrint(&tuple, &w.env); });
  EXPECT_NE(basic, "");
  EXPECT_EQ(basic, PrintedStdout([&] { PrintAsrtTupleBasic(&tuple, &w.env); }));
  AssertionListFree(tuple.normal);
}

// ---- Scope frames --------------------------------------------------------------

ExecStateScope *NewFrame(ExecStateScope *next) {
  // Frames are allocated singly on the heap because the tests release whole chains through
  // ExecStateScopeListFree.
  ExecStateScope *frame = static_cast<ExecStateScope *>(malloc(sizeof(ExecStateScope)));
  ExecStateScopeInit(frame);
  // The link has to be set after ExecStateScopeInit, which resets `next` to null.
  frame->next = next;
  return frame;
}

// Ids are handed out in sequence across the process, so frames made by other tests would shift
// them. The child resets the state and reports the outcome through its exit code, leaving the
// parent's numbering alone.
TEST(ExecStateScopeTest, FirstFramesOfARunHaveIdsOneAndTwo) {
  ChildResult r = RunInChild([] {
    SymStateReset();
    ExecStateScope *outer = NewFrame(nullptr);
    ExecStateScope *inner = NewFrame(outer);
    int code = outer->scope_id == 1 && inner->scope_id == 2 ? 0 : 2;
    // Freeing from the inner frame also releases the outer one through `next`, which is why the
    // ids are compared beforehand.
    ExecStateScopeListFree(inner);
    exit(code);
  });
  EXPECT_EQ(r.exitCode, 0) << r.err;
}

// Memory from malloc has indeterminate contents, so the null fields checked here must have been
// written by the initialiser.
TEST(ExecStateScopeTest, InitGivesAnEmptyFrame) {
  ExecStateScope *frame = static_cast<ExecStateScope *>(malloc(sizeof(ExecStateScope)));
  EXPECT_EQ(ExecStateScopeInit(frame), nullptr);
  EXPECT_EQ(frame->locals, nullptr);
  EXPECT_EQ(frame->givens, nullptr);
  EXPECT_EQ(frame->next, nullptr);
  ExecStateScopeListFree(frame);
  ExecStateScopeListFree(nullptr);
}

// Copied frames get their own list cells but point to the same variable entries. The entry e1 sits
// in both frames and in the copies, so freeing a frame must leave entries alone; the test frees e1
// and e2 once, at the end.
TEST(ExecStateScopeTest, CopiesKeepIdsAndShareEntries) {
  CVarEntry *e1 = CVarEntryNew(3, nullptr, nullptr);
  CVarEntry *e2 = CVarEntryNew(4, nullptr, nullptr);
  ExecStateScope *outer = NewFrame(nullptr);
  ExecStateScope *chain = NewFrame(outer);
  chain->locals = CVarEntryListCons(e2, CVarEntryListCons(e1, nullptr));
  chain->givens = IdListCons(7, IdListCons(8, nullptr));
  outer->locals = CVarEntryListCons(e1, nullptr);

  EXPECT_EQ(ExecStateScopeListCopy(chain, 0), nullptr);
  EXPECT_EQ(ExecStateScopeListCopy(nullptr, -1), nullptr);
  struct Case {
    int32_t n;
    int32_t frames;
  };
  // The count limits how many frames are copied from the top: -1 takes the whole chain, 1 takes
  // just the inner frame, and 5 stops at the two that exist.
  for (Case c : {Case{-1, 2}, Case{1, 1}, Case{2, 2}, Case{5, 2}}) {
    SCOPED_TRACE(c.n);
    ExecStateScope *copy = ExecStateScopeListCopy(chain, c.n);
    const ExecStateScope *from = chain;
    int32_t frames = 0;
    for (const ExecStateScope *f = copy; f != nullptr; f = f->next, from = from->next) {
      ++frames;
      EXPECT_NE(f, from);
      EXPECT_EQ(f->scope_id, from->scope_id);
      const CVarEntryList *a = f->locals;
      const CVarEntryList *b = from->locals;
      for (; a != nullptr && b != nullptr; a = a->next, b = b->next) {
        EXPECT_NE(a, b);                // own cells
        EXPECT_EQ(a->entry, b->entry);  // same entries
      }
      // The loop above ends with the shorter list, so both cursors must be null for the lengths to
      // agree.
      EXPECT_EQ(a, nullptr);
      EXPECT_EQ(b, nullptr);
      // The outer frame has no givens, and its copy has none either; without this guard the two
      // null pointers would count as a shared list.
      if (from->givens != nullptr) {
        EXPECT_NE(f->givens, from->givens);
      }
      IdList *expected = IdListCopy(from->givens);
      const IdList *g = f->givens;
      for (const IdList *e = expected; e != nullptr; e = e->next, g = g->next) {
        // Stops before the dereference if the copied list is too short; the null check after the
        // loop catches one that is too long.
        ASSERT_NE(g, nullptr);
        EXPECT_EQ(g->id, e->id);
      }
      EXPECT_EQ(g, nullptr);
      IdListFree(expected);
    }
    EXPECT_EQ(frames, c.frames);
    ExecStateScopeListFree(copy);  // the original stays whole
  }
  ExecStateScopeListFree(chain);
  // Reading the entry after the chain and its copies are gone shows that releasing frames did not
  // release it.
  EXPECT_EQ(e1->id, 3);
  CVarEntryFree(e1);
  CVarEntryFree(e2);

  CVarEntryList *none = CVarEntryListCopy(nullptr);
  EXPECT_EQ(none, nullptr);
}

class ExecScopeTest : public testing::Test {
 protected:
  SymbolEnv env;
  void SetUp() override { EnvInitBuiltin(&env); }
  void TearDown() override { EnvFree(&env); }
};

// Entering pushes a frame, returns the previous top and passes the first argument through to
// `out`; leaving pops one frame. The marker serves as a recognisable address, and the second call
// shows that null is passed through too.
TEST_F(ExecScopeTest, EnterAndLeaveWithoutJsonOutput) {
  int marker = 0;
  void *out = nullptr;
  ExecStateScope *before = env.exec_scopes;
  EXPECT_EQ(ExecScopeEnter(&marker, &out, &env), before);
  EXPECT_EQ(out, &marker);
  ExecStateScope *first = env.exec_scopes;
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(ExecScopeEnter(nullptr, &out, &env), first);
  EXPECT_EQ(out, nullptr);
  ASSERT_NE(env.exec_scopes, first);
  EXPECT_EQ(env.exec_scopes->scope_id, first->scope_id + 1);
  EXPECT_EQ(env.exec_scopes->next, first);
  ExecScopeLeave(&env, nullptr);
  EXPECT_EQ(env.exec_scopes, first);
  ExecScopeLeave(&env, nullptr);
  EXPECT_EQ(env.exec_scopes, before);
}

TEST_F(ExecScopeTest, LeavingAnEmptyStackIsAnInternalError) {
  ChildResult r = RunPlainInChild([&] {
    while (env.exec_scopes != nullptr) ExecScopeLeave(&env, nullptr);
    // One leave more than there are frames ends the process with an error, hence the child.
    ExecScopeLeave(&env, nullptr);
  });
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_NE(r.err.find("execution state stack underflow."), std::string::npos) << r.err;
}

TEST_F(ExecScopeTest, LeavingUnderJsonOutputWithoutAFunctionEntryStops) {
  // Dropping the witnesses would report obligations never checked as proved.
  ChildResult r = RunInChild([&] {
    void *out = nullptr;
    ExecScopeEnter(nullptr, &out, &env);
    // Set inside the child, so the flag vanishes with it and needs no resetting.
    JsonOutput = 1;
    ExecScopeLeave(&env, nullptr);
  });
  EXPECT_EQ(r.exitCode, 1);
  // Under JSON output the failure is reported on stdout, so stderr must stay empty.
  EXPECT_EQ(r.err, "");
  EXPECT_NE(r.out.find("ExecScopeLeave: the verification report has no function entry\""),
            std::string::npos)
      << r.out;
  EXPECT_NE(r.out.find("\"status\": \"failed\""), std::string::npos) << r.out;
}

TEST_F(ExecScopeTest, LeavingUnderJsonOutputHandsTheWitnessesToTheLastEntry) {
  InstallLocalListCallbacks();
  VerifyReport *report = VerifyReportCurrent();
  VerifyReportAddFunctionEntry(report, FunctionVCEntryNew("first"));
  FunctionVCEntry *last = FunctionVCEntryNew("last");
  VerifyReportAddFunctionEntry(report, last);
  WitnessSet *set = WitnessSetNew();
  // A single safety witness makes the set recognisable once it reaches the entry.
  set->safety = SafetyCheckerWitNew(AssertionNew(), PropListEmpty(), nullptr, &env);
  void *out = nullptr;
  ExecStateScope *before = env.exec_scopes;
  ExecScopeEnter(nullptr, &out, &env);
  JsonOutput = 1;
  ExecScopeLeave(&env, &set);
  // Reset ahead of the checks, because a failing ASSERT returns from the test at once and would
  // leave the global flag on for later tests.
  JsonOutput = 0;
  EXPECT_EQ(env.exec_scopes, before);
  ASSERT_NE(last->witnesses, nullptr);
  ASSERT_NE(last->witnesses->safety, nullptr);
  EXPECT_EQ(last->witnesses->safety->next, nullptr);
  // The entry added first must stay without witnesses, since the hand-over goes to the last one.
  EXPECT_EQ(static_cast<FunctionVCEntry *>(report->vcEntries->value)->witnesses, nullptr);
  // The set stays the caller's.
  ASSERT_NE(set->safety, nullptr);
  WitnessSetFree(set);
  // A null slot hands over a missing set, which clears the entry's.
  ExecScopeEnter(nullptr, &out, &env);
  JsonOutput = 1;
  ExecScopeLeave(&env, nullptr);
  JsonOutput = 0;
  // The entry held a set after the first round, so null here shows that it was replaced rather
  // than left untouched.
  EXPECT_EQ(last->witnesses, nullptr);
  AssertionLocalListCallbacksReset();
}

}  // namespace
