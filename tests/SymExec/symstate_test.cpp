// Symbolic states and execution-state scope frames.
#include "SymExec/middle_end/SymState.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "SymExec/SymExec/LocalList.h"
#include "SymExec/Trans/Cexpr.h"
#include "common/list.h"

namespace {

TEST(SymStateTest, EmptyStates) {
  EXPECT_EQ(SymStateEmpty(), nullptr);
  EXPECT_TRUE(SymStateIsEmpty(nullptr));
  SymStateFree(nullptr);
  for (SymStateKind kind : {NORMAL, WITH_VAL}) {
    SymState *state = static_cast<SymState *>(malloc(sizeof(SymState)));
    state->t = kind;
    state->list = nullptr;
    EXPECT_TRUE(SymStateIsEmpty(state));
    SymStateFree(state);
  }
  SymState held{};
  held.t = NORMAL;
  held.list = &held;  // any non-empty list
  EXPECT_FALSE(SymStateIsEmpty(&held));
}

TEST(SymStateDeathTest, NonEmptyListNeedsTheAssertionModule) {
  EXPECT_EXIT(
      {
        SymState *state = static_cast<SymState *>(malloc(sizeof(SymState)));
        state->t = NORMAL;
        state->list = state;
        SymStateFree(state);
      },
      testing::ExitedWithCode(1), "SymStateFree: releasing assertion lists is not available yet");
}

TEST(ExecStateScopeTest, ConsecutiveIdsAndChainRelease) {
  ExecStateScope *outer = static_cast<ExecStateScope *>(malloc(sizeof(ExecStateScope)));
  ExecStateScope *inner = static_cast<ExecStateScope *>(malloc(sizeof(ExecStateScope)));
  EXPECT_EQ(ExecStateScopeInit(outer), nullptr);
  ExecStateScopeInit(inner);
  EXPECT_GE(outer->scope_id, 1);
  EXPECT_EQ(inner->scope_id, outer->scope_id + 1);
  EXPECT_EQ(inner->locals, nullptr);
  EXPECT_EQ(inner->next, nullptr);
  inner->next = outer;
  inner->givens = IdListCons(7, IdListCons(8, nullptr));
  // The frames own their locals cells but share the entries.
  CVarEntry *entry = CVarEntryNew(3, nullptr, nullptr);
  inner->locals = CVarEntryListCons(entry, nullptr);
  outer->locals = CVarEntryListCons(entry, CVarEntryListCons(entry, nullptr));
  ExecStateScopeListFree(inner);  // frees both frames, their cells and the givens
  EXPECT_EQ(entry->id, 3);
  CVarEntryFree(entry);
  ExecStateScopeListFree(nullptr);
}

}  // namespace
