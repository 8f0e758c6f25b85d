// Extern Coq items, renamings and marked names.
#include "semantics/renaming.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "common/memory.h"
#include "semantics/env.h"
#include "tests/common/printed.h"

namespace {

// These tests cover the parts of an environment that affect generated Coq and Lean names: the list
// of extern items, the renaming tables and the set of marked names. Each test gets an empty
// environment without the prelude, so whatever is found or printed was added by the test itself.
class RenamingTest : public testing::Test {
 protected:
  SymbolEnv env;
  void SetUp() override { EnvInit(&env); }
  void TearDown() override { EnvFree(&env); }
};

using RenamingDeathTest = RenamingTest;

std::string Printed(SymbolEnv *env) {
  return PrintedText([&](FILE *out) { EnvPrintExternCoqItems(env, out); });
}

TEST_F(RenamingTest, ExternItemsPrintCoqKindsOnly) {
  for (int32_t kind = 0; kind <= 5; kind++) {
    // Each item is put at the front of the list, so the returned item is also the new head.
    ExternCoqItem *item = EnvAddExternCoqItem(kind, xformat("Item%d", kind), &env.extern_items);
    EXPECT_EQ(item, env.extern_items);
    EXPECT_EQ(item->file, nullptr);
    EXPECT_EQ(item->line, 0);
  }
  // Of the kinds 0 to 5, only 0, 2 and 5 are printed; the other three stay in the list but produce
  // no text.
  EXPECT_EQ(Printed(&env), "Item5.\nItem2.\nItem0.\n");  // newest first
  // Reversing changes which item is the head, so the result must be stored back.
  env.extern_items = ExternCoqItemListReverse(env.extern_items);
  EXPECT_EQ(Printed(&env), "Item0.\nItem2.\nItem5.\n");
  EnvPrintExternCoqItems(&env, nullptr);  // no stream: nothing happens
  EXPECT_EQ(ExternCoqItemListReverse(nullptr), nullptr);
}

TEST_F(RenamingTest, RenamingsAndMarkedNames) {
  // The same name is added to three separate tables, and each lookup must return its own entry.
  // The Coq and strategy calls are given heap copies, while the Lean call gets plain literals;
  // keep to that when adding calls.
  EnvAddCoqRenaming(xstrdup("f"), xstrdup("coq_f"), &env);
  EnvAddLeanRenaming("f", "lean_f", &env);
  EnvAddStrategyRenaming(xstrdup("f"), xstrdup("strat_f"), &env);
  EXPECT_STREQ(EnvFindCoqRenaming("f", &env), "coq_f");
  EXPECT_STREQ(EnvFindLeanRenaming("f", &env), "lean_f");
  EXPECT_STREQ(EnvFindStrategyRenaming("f", &env), "strat_f");
  EXPECT_EQ(EnvFindCoqRenaming("g", &env), nullptr);
  EnvAddMarkedName("@x", &env);
  // Marking a name twice is allowed, unlike renaming one twice, which is fatal.
  EnvAddMarkedName("@x", &env);
  EXPECT_TRUE(EnvIsMarkedName("@x", &env));
  EXPECT_FALSE(EnvIsMarkedName("@y", &env));
}

TEST_F(RenamingDeathTest, SecondRenamingIsFatalAfterItsHint) {
  struct Case {
    const char *name;
    void (*run)(SymbolEnv *);
    const char *message;
  };
  const Case cases[] = {
      {"Coq",
       [](SymbolEnv *e) {
         EnvAddCoqRenaming(xstrdup("f"), xstrdup("one"), e);
         EnvAddCoqRenaming(xstrdup("f"), xstrdup("two"), e);
       },
       "Warning: renaming f already exists(.|\n)*The name one is already used for renaming f"},
      {"Lean",
       [](SymbolEnv *e) {
         EnvAddLeanRenaming("f", "one", e);
         EnvAddLeanRenaming("f", "two", e);
       },
       "Lean renaming f already exists(.|\n)*The name one is already used for Lean renaming f"},
      {"Strategy",
       [](SymbolEnv *e) {
         EnvAddStrategyRenaming(xstrdup("f"), xstrdup("one"), e);
         EnvAddStrategyRenaming(xstrdup("f"), xstrdup("two"), e);
       },
       "Warning: strategy renaming f already exists(.|\n)*The name one is already used for "
       "strategy renaming f"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // Both renamings happen in the child process, so env here never contains "f" and the rows do
    // not affect each other.
    EXPECT_EXIT(c.run(&env), testing::ExitedWithCode(1), c.message);
  }
}

TEST_F(RenamingTest, NoCurrentFunctionMeansNothingToIterate) {
  // With no current function there are no specifications to visit, so the null arguments are
  // accepted and the result is 0.
  EXPECT_EQ(EnvForEachFunctionSpec(&env, nullptr, nullptr, nullptr), 0);
}

}  // namespace
