// Return checks of a function run: the end state of a body against the
// postconditions of the function's specification instances, with the scopes,
// branch names and locals the checks see. Each case runs in the body
// driver's function hook, where the function's level is current.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "SymExec/SymExec/LocalList.h"
#include "SymExec/SymExec/VcCheck.h"
#include "SymExec/SymExec/Witness.h"
#include "SymExec/middle_end/PSTreeExec.h"
#include "SymExec/middle_end/SymState.h"
#include "assertions/assertion.h"
#include "assertions/expr_val.h"
#include "assertions/func_spec.h"
#include "assertions/prop.h"
#include "assertions/state_list.h"
#include "common/list.h"
#include "common/memory.h"
#include "common/settings.h"
#include "semantics/env.h"
#include "semantics/nimbratype.h"
#include "semantics/pipeline.h"
#include "tests/SymExec/spec_apply_fixture.h"
#include "tests/common/child_run.h"

namespace {

using spec_apply_test::SpecWorld;

using Hook = std::function<void(func_info *, FuncRun *, SymbolEnv *)>;
// Done has no parameter for a test's closure, so RunText leaves it here for the time a text is
// processed. Empty means no test is listening, and Done then does nothing.
Hook g_hook;

// Brackets the test's closure between FuncRunEnter and FuncRunLeave, so run may be used only while
// the closure runs. A failed ASSERT inside a closure returns from the closure alone, and
// FuncRunLeave still follows.
void Done(func_info *func, ASTBuilder *, PSTreeNode *, SymbolEnv *env) {
  if (!g_hook) return;
  FuncRun *run = FuncRunEnter(func, env);
  // A function without a run is skipped silently, which is why several tests count their calls in
  // seen.
  if (run == nullptr) return;
  g_hook(func, run, env);
  FuncRunLeave(run, env);
}

// Checks the text (strategies loaded) with the hook run for every function
// with specifications, inside its verification context.
void RunText(const std::string &text, Hook hook) {
  // The hooks and g_hook must be set before the SpecWorld is built, because the text is processed
  // within that object's lifetime and nothing else in the block starts it.
  VcCheckInstallHooks();
  g_hook = std::move(hook);
  SemanticSetBodyHooks(BodyDriverHooks{nullptr, Done});
  {
    // The inner block ends the world while the hooks and the closure's captured variables are
    // still alive.
    SpecWorld world(text, false);
  }
  // Without this reset, a later text in the same process could reach a closure whose captured
  // locals are gone.
  SemanticSetBodyHooks(BodyDriverHooks{});
  g_hook = nullptr;
}

// Copies the names so that two lists compare by content and order. A null list gives the same
// empty vector as a list without nodes.
std::vector<std::string> Scopes(const StringList *list) {
  std::vector<std::string> out;
  for (const StringListNode *n = list != nullptr ? list->head : nullptr; n != nullptr; n = n->next) {
    out.push_back(n->str);
  }
  return out;
}

int Count(const ReturnCheckWit *list) {
  int n = 0;
  for (; list != nullptr; list = list->next) n++;
  return n;
}

// Both bodies are empty, so the entry state doubles as the end state. keep's two disjuncts give
// two branches that each meet the postcondition; bump's does not: with v = 1 the cell still holds
// 1 where 2 is asked.
const char kVoid[] =
    "void keep(int *p)\n"
    "  /*@ Require *p == 1 || *p == 2 Ensure *p == 1 || *p == 2 */\n"
    "{\n}\n"
    "void bump(int *p)\n"
    "  /*@ With v Require *p == v Ensure *p == v + 1 */\n"
    "{\n}\n";

TEST(ReturnCheckRunTest, NormalEndStateOfAVoidFunction) {
  int seen = 0;
  RunText(kVoid, [&](func_info *func, FuncRun *run, SymbolEnv *env) {
    bool keep = std::string(func->name) == "keep";
    WitnessSet *set = WitnessSetNew();
    // The end state gets its own copy, so freeing it leaves the run's entry state intact.
    SymState *end = SymStateNewNormal(AssertionListDeepCopy(run->entry));
    FuncRunReturnCheck(run, end, set, env);
    // Freed before the witnesses are read, so they must not depend on the end state's memory.
    SymStateFree(end);
    // One witness per branch, no value, the scopes "core"; a state that
    // keeps its cells is proved, its false twin is not.
    EXPECT_EQ(Count(set->return_check), keep ? 2 : 1);
    for (ReturnCheckWit *w = set->return_check; w != nullptr; w = w->next) {
      ASSERT_NE(w->state, nullptr);
      EXPECT_EQ(w->state->value, nullptr);
      EXPECT_EQ(Scopes(w->scopes), std::vector<std::string>{"core"});
      ASSERT_NE(w->cache, nullptr);
      for (WitnessPrintItem *i = w->cache->head; i != nullptr; i = i->next) {
        EXPECT_EQ(i->result, keep ? 1 : 0) << func->name;
      }
    }
    WitnessSetFree(set);
    seen++;
  });
  // Expectations inside a closure that never runs would pass unnoticed; this count rules that out
  // for both functions.
  EXPECT_EQ(seen, 2);
}

// "core" is appended when missing and neither repeated nor moved when present, so {"core",
// "local"} stays as it is. The comparison is by order, not as a set.
TEST(ReturnCheckRunTest, CoreIsAddedToTheGroupScopes) {
  struct Row {
    std::vector<std::string> given;
    std::vector<std::string> want;
  };
  const Row rows[] = {
      {{"local"}, {"local", "core"}},
      {{"core", "local"}, {"core", "local"}},
      {{}, {"core"}},
  };
  for (const Row &row : rows) {
    RunText(kVoid, [&](func_info *func, FuncRun *run, SymbolEnv *env) {
      // One function is enough here, since only scopes are compared and no verdict is read.
      if (std::string(func->name) != "keep") return;
      StringList *scopes = StringListNew();
      // The list receives heap copies, never pointers into the row's strings.
      for (const std::string &s : row.given) StringListAppend(xstrdup(s.c_str()), scopes);
      // The group form stands for states that reached a return statement, and the null value for a
      // return without an expression. Only this form carries scopes given by the test.
      ReturnGroupList *groups =
          ReturnGroupNew(ReturnStateListFromAssertions(run->entry, nullptr), scopes, nullptr);
      SymState *end = SymStateNewWithVal(groups);
      WitnessSet *set = WitnessSetNew();
      FuncRunReturnCheck(run, end, set, env);
      ASSERT_NE(set->return_check, nullptr);
      for (ReturnCheckWit *w = set->return_check; w != nullptr; w = w->next) {
        EXPECT_EQ(Scopes(w->scopes), row.want);
      }
      // The group's own list is not changed.
      EXPECT_EQ(Scopes(end->with_val->scopes), row.given);
      SymStateFree(end);
      WitnessSetFree(set);
    });
  }
}

TEST(ReturnCheckRunTest, BranchNamesClearedOnlyWithOneInstance) {
  const char *const texts[] = {
      "void one(int *p) /*@ Require *p == 1 Ensure *p == 1 */ {\n}\n",
      "void two(int *p)\n"
      "  /*@ a Require *p == 1 Ensure *p == 1 */\n"
      "  /*@ b Require *p == 2 Ensure *p == 2 */\n"
      "{\n}\n",
  };
  int seen = 0;
  for (const char *text : texts) {
    RunText(text, [&](func_info *func, FuncRun *run, SymbolEnv *env) {
      bool single = std::string(func->name) == "one";
      // The names are planted by hand before the check, so a null name afterwards shows that the
      // check cleared it, not that it was never set.
      for (FuncSpec *s = run->specs; s != nullptr; s = s->next) {
        for (AssertionList *n = s->post.ensure; n != nullptr; n = n->next) {
          // The old name is released and replaced by another heap string, so the assertion can
          // free it in the same way.
          free(n->assertion->branch_name);
          n->assertion->branch_name = xstrdup("named");
        }
      }
      WitnessSet *set = WitnessSetNew();
      SymState *end = SymStateNewNormal(AssertionListDeepCopy(run->entry));
      FuncRunReturnCheck(run, end, set, env);
      SymStateFree(end);
      EXPECT_EQ(Count(set->return_check), single ? 1 : 2);
      for (ReturnCheckWit *w = set->return_check; w != nullptr; w = w->next) {
        for (AssertionList *t = w->targets; t != nullptr; t = t->next) {
          if (single) {
            EXPECT_EQ(t->assertion->branch_name, nullptr);
          } else {
            EXPECT_STREQ(t->assertion->branch_name, "named");
          }
        }
        // Each state is checked against its own specification.
        ASSERT_NE(w->cache, nullptr);
        // In two, the state with *p == 1 would fail against b's *p == 2, so a result of 1 for both
        // witnesses shows the right pairing.
        EXPECT_EQ(w->cache->head->result, 1);
      }
      WitnessSetFree(set);
      seen++;
    });
  }
  EXPECT_EQ(seen, 2);
}

// The local is added by hand to a copy of the entry state, which makes its binding, its address
// variable and its cell known to the test.
TEST(ReturnCheckRunTest, LocalsAreReleasedInTheReturnState) {
  int seen = 0;
  RunText("void keep(int *p) /*@ Require *p == 1 Ensure *p == 1 */\n{\n  int n;\n}\n",
      [&](func_info *, FuncRun *run, SymbolEnv *env) {
        // A local declared without initializer: bound, existential, a cell.
        AssertionList *states = AssertionListDeepCopy(run->entry);
        ProgVar *n = EnvNewLocalProgVar("n", CTypeBasic(CTYPE_INT), env);
        ExprVal *addr = ExprValNewVar(n->addr_id);
        Assertion *a = states->assertion;
        LocalInsert(n->id, addr, a->local_list);
        AssertionDeclareExistVar(a, n->addr_id, env);
        // The cell takes its own copy of the address, because the test still needs addr for the
        // lookups after the check and frees it itself.
        AssertionAddSep(a, SepNewUndefDataAt(ExprValDeepCopy(addr), NimbratypeInt(0)));
        WitnessSet *set = WitnessSetNew();
        SymState *end = SymStateNewNormal(states);
        FuncRunReturnCheck(run, end, set, env);
        ASSERT_NE(set->return_check, nullptr);
        // The returned state moves into the print cache, where it is checked.
        EXPECT_EQ(set->return_check->state->assertion, nullptr);
        ASSERT_NE(set->return_check->cache->head, nullptr);
        // Borrowed from the witness set, so it is read before WitnessSetFree.
        const Assertion *checked = set->return_check->cache->head->source;
        // Binding and cell must both be gone: a cell left for n would have no counterpart in the
        // postcondition *p == 1.
        EXPECT_EQ(LocalFind(n->id, checked->local_list), nullptr);
        EXPECT_EQ(SepListFindByAddr(checked->sep_list, addr), nullptr);
        // The local's storage was not part of the postcondition: proved.
        EXPECT_EQ(set->return_check->cache->head->result, 1);
        // The end state itself keeps its local.
        EXPECT_NE(LocalFind(n->id, end->normal->assertion->local_list), nullptr);
        ExprValFree(addr);
        SymStateFree(end);
        WitnessSetFree(set);
        seen++;
      });
  EXPECT_EQ(seen, 1);
}

// The closure creates the mismatch, not the body: f is handed the value 3 although its body
// returns nothing, and g is handed none although its body returns x.
TEST(ReturnCheckRunTest, ValueMismatchesStopTheRun) {
  struct Row {
    const char *name;
    const char *text;
    bool with_value;
    const char *hint;
    const char *message;
  };
  const Row rows[] = {
      {"VoidReturnsAValue", "void f(int x) /*@ Require x > 0 Ensure emp */ {\n}\n", true,
       "Returned value:\n",
       "Void function returns a value, but the selected Ensure clause does not define "
       "`__return'"},
      {"NonVoidWithoutValue", "int g(int x) /*@ Require x > 0 Ensure __return == x */ {\n  return x;\n}\n",
       false, "Return statement state:\n",
       "Non-void function reaches a return statement without a return value, but the selected "
       "Ensure clause expects `__return'"},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    // The mismatch is fatal and ends the process, so each row runs in a child whose exit code and
    // error text are examined here.
    ChildResult r = RunInChild([&] {
      // Set within the child, so the setting ends with it.
      PlainOutput = 1;
      RunText(row.text, [&](func_info *, FuncRun *run, SymbolEnv *env) {
        ExprVal *value = row.with_value ? ExprValNewConst(3) : nullptr;
        ReturnGroupList *groups =
            ReturnGroupNew(ReturnStateListFromAssertions(run->entry, value), StringListNew(), nullptr);
        ExprValFree(value);
        SymState *end = SymStateNewWithVal(groups);
        WitnessSet *set = WitnessSetNew();
        // Expected not to come back, hence no cleanup of end and set follows.
        FuncRunReturnCheck(run, end, set, env);
      });
    });
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.err.find(std::string("fatal error: ") + row.message), std::string::npos) << r.err;
    EXPECT_NE(r.err.find(row.hint), std::string::npos) << r.err;
    // Neither row names its specification, and the report then calls it "default".
    EXPECT_NE(r.err.find("Selected spec: default\n"), std::string::npos) << r.err;
  }
}

}  // namespace
