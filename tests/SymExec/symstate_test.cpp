// Symbolic states, execution-state scope frames and local-variable tables.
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

TEST(LocalListTest, InsertAndFind) {
  LocalList *table = LocalListNew();
  EXPECT_EQ(table->count, 0);
  EXPECT_EQ(LocalFind(5, table), nullptr);
  EXPECT_EQ(LocalInsert(5, nullptr, table), 1);
  EXPECT_EQ(LocalInsert(5, nullptr, table), 0);  // already present
  EXPECT_EQ(LocalInsert(261, nullptr, table), 1);
  // 5 and 261 share home slot 5; the second goes one further.
  EXPECT_EQ(LocalFindEntry(5, table), &table->slots[5]);
  EXPECT_EQ(LocalFindEntry(261, table), &table->slots[6]);
  EXPECT_EQ(table->head->id, 261);
  EXPECT_EQ(table->head->next->id, 5);
  EXPECT_EQ(LocalInsertBinding(9, T_ASM_VALUE, "rax", nullptr, table), 1);
  EXPECT_NE(LocalFindEntry(9, table), nullptr);
  EXPECT_EQ(LocalFind(9, table), nullptr);  // asm bindings are not plain values
  EXPECT_STREQ(LocalFindEntry(9, table)->asm_name, "rax");
  EXPECT_EQ(LocalInsert(1, nullptr, nullptr), 0);
  EXPECT_EQ(LocalFindEntry(1, nullptr), nullptr);
  LocalListFree(table);
  LocalListFree(nullptr);
}

TEST(LocalListTest, FullTableRefusesTheNextInsertion) {
  LocalList *table = LocalListNew();
  for (int32_t id = 1; id <= 256; id++) ASSERT_EQ(LocalInsert(id * 3, nullptr, table), 1);
  EXPECT_EQ(table->count, 256);
  EXPECT_EQ(LocalInsert(1000, nullptr, table), 0);
  EXPECT_EQ(table->count, 256);
  EXPECT_NE(LocalFindEntry(768, table), nullptr);
  EXPECT_EQ(LocalFindEntry(1000, table), nullptr);
  LocalListFree(table);
}

TEST(LocalListDeathTest, TermValuesNeedTheTermModule) {
  EXPECT_EXIT(
      {
        LocalList *table = LocalListNew();
        LocalInsert(1, reinterpret_cast<ExprVal *>(table), table);
      },
      testing::ExitedWithCode(1),
      "LocalInsert: copying term values \\(ExprValDeepCopy\\) is not available yet");
}

}  // namespace
