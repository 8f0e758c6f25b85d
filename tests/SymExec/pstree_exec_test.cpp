// The entry state of a function and the function verification context: the
// checks run inside the body driver's function hook, where the function's
// level of the environment is current, as a run of the body would.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "SymExec/SymExec/LocalList.h"
#include "SymExec/middle_end/PSTreeExec.h"
#include "assertions/assertion.h"
#include "assertions/binder.h"
#include "assertions/expr_val.h"
#include "assertions/format_dispatch.h"
#include "assertions/inner_format.h"
#include "assertions/func_spec.h"
#include "assertions/lower.h"
#include "assertions/lower_spec.h"
#include "assertions/prop.h"
#include "common/list.h"
#include "common/settings.h"
#include "frontend/partial_stmt.h"
#include "frontend/stmt_tree.h"
#include "semantics/env.h"
#include "semantics/func_specs.h"
#include "semantics/pipeline.h"
#include "tests/SymExec/spec_apply_fixture.h"

namespace {

using spec_apply_test::SpecWorld;

// Done is a plain function and cannot capture anything, so the lambda of the running test reaches
// it through this variable. It is empty between tests, and whoever sets it also clears it, because
// the lambdas hold references to locals of their test.
std::function<void(func_info *, const PSTreeNode *, SymbolEnv *)> g_done;

// Called by the pipeline for each function definition while that function's level of the
// environment is still current. The builder is not passed on, since the checks need only the
// function, its statement tree and the environment.
void Done(func_info *func, ASTBuilder *, PSTreeNode *tree, SymbolEnv *env) {
  if (g_done) g_done(func, tree, env);
}

// Checks the text with the hook installed; the hook sees every definition.
void RunWithHook(const std::string &text,
                 std::function<void(func_info *, const PSTreeNode *, SymbolEnv *)> hook) {
  // Has to be set before the world is built: constructing SpecWorld processes the text, and the
  // hook runs during that construction.
  g_done = std::move(hook);
  SemanticSetBodyHooks(BodyDriverHooks{nullptr, Done});
  {
    // The inner scope destroys the world while the hooks are still installed. A test that has to
    // look at functions after their bodies were left cannot use this helper and installs the hook
    // itself.
    SpecWorld world(text);
  }
  SemanticSetBodyHooks(BodyDriverHooks{});
  g_done = nullptr;
}

// The first assertion item of the first Assert piece of the body.
const ParsedAssertion *FirstAssert(const PSTreeNode *node) {
  // Walks the siblings in source order and enters a block where it meets one, so the first Assert
  // in reading order wins. A block without any lets the search go on behind it. Only blocks are
  // entered, an Assert without items is passed over, and the result is null when nothing is found.
  for (; node != nullptr; node = node->next) {
    if (node->kind == PSN_BLOCK) {
      if (const ParsedAssertion *a = FirstAssert(node->block.body)) return a;
      continue;
    }
    const PartialStmt *stmt = node->stmt;
    if (stmt != nullptr && stmt->kind == PS_ASSERT && stmt->assert_stmt.items != nullptr) {
      return stmt->assert_stmt.items->assertion;
    }
  }
  return nullptr;
}

// The index must be smaller than the number of parameters, as the walk has no check for the end of
// the list. The record of instances must exist too.
ProgVar *Param(const func_info *func, size_t i) {
  PtrListNode *n = func->instances->params->head;
  for (size_t k = 0; k < i; k++) n = n->next;
  return static_cast<ProgVar *>(n->ptr);
}

// The first specification has one branch and the second a disjunction of two, so the entry state
// of two has 1 + 2 = 3 assertions. The function none covers a definition that has no
// specification.
const char kTwoSpecs[] =
    "void two(int x, int *p)\n"
    "  /*@ low Require x > 0 && *p == x Ensure *p == x */\n"
    "  /*@ high With v Require x > 10 && *p == v || x < -10 && *p == v Ensure *p == v */\n"
    "{\n}\n"
    "void none(int x) {\n}\n";

TEST(FuncEntryStateTest, InstancesAreConcatenatedInOrderWithTheirNames) {
  // A failed ASSERT inside the lambda leaves only the lambda, and a hook that never runs fails
  // nothing. The counter is raised at the end of each path, so the final comparison notices a
  // function that was not reached or not checked to the end.
  int seen = 0;
  RunWithHook(kTwoSpecs, [&](func_info *func, const PSTreeNode *, SymbolEnv *env) {
    if (std::string(func->name) == "none") {
      // Without specifications there is nothing to verify: all three entry points answer null, and
      // the environment must not be left with a table of specifications.
      EXPECT_EQ(FuncEntryState(func, env), nullptr);
      EXPECT_EQ(FuncRunSpecs(func), nullptr);
      EXPECT_EQ(FuncRunEnter(func, env), nullptr);  // not run
      EXPECT_EQ(env->ephemeral->verify_specs, nullptr);
      seen++;
      return;
    }
    AssertionList *entry = FuncEntryState(func, env);
    const auto *low = static_cast<const SpecInstance *>(func->instances->instances);
    const SpecInstance *high = low->next;
    ASSERT_NE(high, nullptr);
    struct Want {
      const char *spec;
      const SpecInstance *instance;
    };
    // The second instance appears twice because its precondition has two branches. Both carry the
    // same specification name and the same instance variables.
    const Want wants[] = {{"low", low}, {"high", high}, {"high", high}};
    AssertionList *n = entry;
    for (const Want &w : wants) {
      SCOPED_TRACE(w.spec);
      ASSERT_NE(n, nullptr);
      Assertion *a = n->assertion;
      EXPECT_STREQ(a->spec_name, w.spec);
      // Parameters in addressable form: bound to their addresses, held in
      // cells whose values are the instance's parameter variables.
      for (size_t i = 0; i < 2; i++) {
        ProgVar *var = Param(func, i);
        // The lookup has two steps: the local list gives the address bound to the program
        // variable, and the data cell at that address gives the value. The address must be the
        // variable's own address variable.
        ExprVal *addr = LocalFind(var->id, a->local_list);
        ASSERT_NE(addr, nullptr);
        ExprVal *want_addr = ExprValNewVar(var->addr_id);
        EXPECT_TRUE(ExprValEqual(addr, want_addr));
        ExprValFree(want_addr);
        const ExprVal *value = AssertionFindDataAtValue(a, addr);
        ASSERT_NE(value, nullptr);
        // Each instance opens its parameters with its own variables, so the expected id comes from
        // the instance of this row. A state of high that held low's variable would fail here. The
        // const_cast only satisfies the signature of BinderGroupAt; the group is just read.
        int32_t pid = BinderGroupAt(const_cast<BinderGroup *>(&w.instance->opened.param_group), i)->id;
        ExprVal *want = ExprValNewVar(pid);
        EXPECT_TRUE(ExprValEqual(value, want));
        ExprValFree(want);
        EXPECT_NE(BinderGroupFindById(&a->context_binders, pid), nullptr);
      }
      // The With variables must be bound in the state like the parameters. Only high declares one,
      // v, and it has to be present in both of its branches.
      for (size_t i = 0; i < BinderGroupSize(&w.instance->opened.with_group); i++) {
        int32_t id = BinderGroupAt(const_cast<BinderGroup *>(&w.instance->opened.with_group), i)->id;
        EXPECT_NE(BinderGroupFindById(&a->context_binders, id), nullptr);
      }
      n = n->next;
    }
    EXPECT_EQ(n, nullptr);
    AssertionListFree(entry);

    // The return checks' view: one specification per instance, in order,
    // with the postcondition opened over the same variables.
    FuncSpec *specs = FuncRunSpecs(func);
    ASSERT_NE(specs, nullptr);
    EXPECT_STREQ(specs->name, "low");
    ASSERT_NE(specs->next, nullptr);
    EXPECT_STREQ(specs->next->name, "high");
    EXPECT_EQ(specs->next->next, nullptr);
    // The postconditions are compared in printed form, because the returned specifications are
    // separate objects that the caller frees. The strings belong to the caller as well.
    char *mine = AssertionListToStrInner(specs->next->post.ensure, env);
    char *theirs = AssertionListToStrInner(high->opened.post.ensure, env);
    EXPECT_STREQ(mine, theirs);
    free(mine);
    free(theirs);
    FuncSpecListFree(specs);
    seen++;
  });
  EXPECT_EQ(seen, 2);
}

TEST(FuncRunTest, ContextHoldsTheTableAndTheInstances) {
  int seen = 0;
  RunWithHook(kTwoSpecs, [&](func_info *func, const PSTreeNode *, SymbolEnv *env) {
    // Only the function with specifications gets a context, so the hook passes over none and the
    // count at the end is 1, not 2.
    if (std::string(func->name) != "two") return;
    FuncRun *run = FuncRunEnter(func, env);
    ASSERT_NE(run, nullptr);
    EphemeralEnv *level = env->ephemeral;
    EXPECT_EQ(run->level, level);
    const auto *low = static_cast<const SpecInstance *>(func->instances->instances);
    const EnvVerifySpec *s = level->verify_specs;
    ASSERT_NE(s, nullptr);
    EXPECT_STREQ(s->name, "low");
    // Compares addresses, not contents: the table refers to the groups inside the instances and
    // makes no copy of them. The instances therefore have to outlive the context.
    EXPECT_EQ(s->with_group, &low->opened.with_group);
    EXPECT_EQ(s->param_group, &low->opened.param_group);
    ASSERT_NE(s->next, nullptr);
    EXPECT_STREQ(s->next->name, "high");
    EXPECT_EQ(s->next->next, nullptr);
    // "pre" holds the three entry branches (newest first).
    ASSERT_NE(level->named_assertions, nullptr);
    const NamedAssertion *pre = level->named_assertions->entries;
    ASSERT_NE(pre, nullptr);
    EXPECT_STREQ(pre->name, "pre");
    EXPECT_EQ(pre->next, nullptr);
    int count = 0;
    for (const AssertionList *n = pre->states; n != nullptr; n = n->next) count++;
    // One branch of low plus two of high. They are stored under the single name "pre", so there is
    // one entry with three states rather than one entry for each specification.
    EXPECT_EQ(count, 3);
    // Leaving must take away both things that entering put on the level, the named assertions and
    // the table of specifications.
    FuncRunLeave(run, env);
    EXPECT_EQ(level->named_assertions, nullptr);
    EXPECT_EQ(level->verify_specs, nullptr);
    seen++;
  });
  EXPECT_EQ(seen, 1);
}

// A later state in which x's cell holds x + 1.
AssertionList *LaterState(const AssertionList *entry, ProgVar *x) {
  // Works on a deep copy, since the entry list belongs to the run and is what x@pre refers to.
  // Changing it in place would move the entry value along with the cell.
  AssertionList *later = AssertionListDeepCopy(entry);
  for (AssertionList *n = later; n != nullptr; n = n->next) {
    ExprVal *addr = LocalFind(x->id, n->assertion->local_list);
    const ExprVal *old = AssertionFindDataAtValue(n->assertion, addr);
    // The old value and the address are still held by the state, so copies go into the new
    // expression and into the replacement. Otherwise the same node would be held twice.
    ExprVal *bumped = ExprValNewBinop(EXPR_BINOP_ADD, ExprValDeepCopy(old), ExprValNewConst(1));
    ReplaceDataAtValueFreeAddr(n->assertion, ExprValDeepCopy(addr), bumped);
  }
  return later;
}

TEST(FuncRunTest, PreIsTheEntryValueInALaterState) {
  int seen = 0;
  RunWithHook(
      "void inc(int x)\n"
      "  /*@ Require x > 0 Ensure emp */\n"
      "{\n"
      "  /*@ Assert x == x@pre + 1 */\n"
      "}\n",
      [&](func_info *func, const PSTreeNode *tree, SymbolEnv *env) {
        const ParsedAssertion *annot = FirstAssert(tree);
        ASSERT_NE(annot, nullptr);
        FuncRun *run = FuncRunEnter(func, env);
        ASSERT_NE(run, nullptr);
        const auto *inst = static_cast<const SpecInstance *>(func->instances->instances);
        int32_t pid = BinderGroupAt(const_cast<BinderGroup *>(&inst->opened.param_group), 0)->id;
        // In the later state x's cell holds x + 1, x@pre is still x.
        AssertionList *later = LaterState(run->entry, Param(func, 0));
        AssertionList *result = CheckAssertionAnnot(annot, later, env);
        ASSERT_NE(result, nullptr);
        const PropList *props = result->assertion->prop_list;
        ASSERT_NE(props, nullptr);
        const Prop *eq = props->prop;
        ASSERT_EQ(eq->tag, PROP_KIND_COMPARE);
        EXPECT_EQ(eq->compare.op, PROP_EQ);
        ExprVal *x = ExprValNewVar(pid);
        ExprVal *entry_plus_one = ExprValNewBinop(EXPR_BINOP_ADD, ExprValDeepCopy(x), ExprValNewConst(1));
        // The entry value is the instance's parameter variable, so the right side must be exactly
        // that variable plus one, without the increment that LaterState added to the cell.
        EXPECT_TRUE(ExprValEqual(eq->compare.right, entry_plus_one));
        // The left side is the annotation's own reading of the cell, not the entry value.
        EXPECT_FALSE(ExprValEqual(eq->compare.left, x));
        ExprValFree(entry_plus_one);
        ExprValFree(x);
        AssertionListFree(result);
        AssertionListFree(later);
        FuncRunLeave(run, env);
        seen++;
      });
  EXPECT_EQ(seen, 1);
}

TEST(FuncRunDeathTest, ContextMisuse) {
  struct Row {
    const char *name;
    int which;
    const char *want;
  };
  const Row rows[] = {
      {"EnteredTwice", 0, "function verification context is already active"},
      {"PreRecordedAgain", 1, "`pre' is reserved for the function entry assertion"},
      {"NotTheFunctionsLevel", 2, "function verification context needs the function's level"},
      {"NoContext", 3, "Named assertions require a function verification context"},
  };
  for (const Row &r : rows) {
    SCOPED_TRACE(r.name);
    // The statement runs in a child process, so the hook's calls may end it. If none of the
    // misuses stops the run, the exit(0) after it gives the wrong status and the row fails.
    EXPECT_EXIT(
        {
          RunWithHook(
              "void inc(int x)\n"
              "  /*@ Require x > 0 Ensure emp */\n"
              "{\n"
              "  /*@ Assert x == x@pre */\n"
              "}\n",
              [&](func_info *func, const PSTreeNode *tree, SymbolEnv *env) {
                PlainOutput = 1;
                // Clears the current function so that the level no longer counts as that of func.
                // The call is expected not to return; the old value is put back in case it does.
                if (r.which == 2) {
                  func_info *saved = env->ephemeral->current_function;
                  env->ephemeral->current_function = nullptr;
                  FuncRunEnter(func, env);
                  env->ephemeral->current_function = saved;
                  return;
                }
                // Evaluates x@pre without entering a context first, so no entry assertion was
                // recorded that the name could refer to.
                if (r.which == 3) {
                  AssertionList *entry = FuncEntryState(func, env);
                  CheckAssertionAnnot(FirstAssert(tree), entry, env);
                  return;
                }
                FuncRun *run = FuncRunEnter(func, env);
                // The first call succeeded and made its context active. The row with number 1 uses
                // that same context: entering has already recorded "pre", so recording it by hand
                // must be refused.
                if (r.which == 0) FuncRunEnter(func, env);
                if (r.which == 1) {
                  NamedAssertionRecord(&env->ephemeral->named_assertions, "pre", run->entry, env);
                }
              });
          exit(0);
        },
        testing::ExitedWithCode(1), r.want);
  }
}

// ---- Release of the opened instances ------------------------------------------------

const char kCallsEarlier[] =
    "int inc(int x)\n"
    "  /*@ Require 0 <= x && x < 100 Ensure __return == x + 1 */\n"
    "{\n"
    "  return x + 1;\n"
    "}\n"
    "int twice(int x)\n"
    "  /*@ low Require 0 <= x && x < 50 Ensure __return == x + 2 */\n"
    "  /*@ high Require 50 <= x && x < 99 Ensure __return == x + 2 */\n"
    "{\n"
    "  int y = inc(x);\n"
    "  return inc(y);\n"
    "}\n";

// Gives null when the name is not known in the environment. The tests use it to look at an earlier
// function from inside the hook of a later one.
func_info *Named(const char *name, SymbolEnv *env) {
  ProgVar *var = EnvLookupProgVar(name, env);
  return var != nullptr ? var->func : nullptr;
}

// Keeps the order in which the specifications were written; one written without a name is expected
// as "default". It must not be called once the body is finished, because FuncDefInstanceList stops
// the process on released instances.
std::vector<std::string> InstanceNames(const func_info *func) {
  std::vector<std::string> names;
  for (const SpecInstance *i = FuncDefInstanceList(func); i != nullptr; i = i->next) {
    names.push_back(i->opened.spec->name);
  }
  return names;
}

// A definition holds its opened instances while its body is done; once the
// pipeline has left the body only the record stays, with the parameters and
// the mark of a definition, and the specification chain calls read.
TEST(InstanceReleaseTest, AFinishedBodyKeepsOnlyTheMarkOfItsDefinition) {
  // The hook is installed by hand because the second half of the test inspects both functions
  // after all bodies are done, while the world is still alive. The names are collected to check
  // the order in which the bodies were visited.
  std::vector<std::string> seen;
  g_done = [&](func_info *func, const PSTreeNode *, SymbolEnv *env) {
    seen.push_back(func->name);
    ASSERT_NE(func->instances, nullptr);
    EXPECT_EQ(func->instances->released, 0);
    // The first call is for inc, which comes first in the source. On the second call inc has been
    // released while the instances of twice are still there, so release happens body by body and
    // not at the end of the text.
    if (seen.size() == 1) {
      EXPECT_EQ(InstanceNames(func), std::vector<std::string>{"default"});
      return;
    }
    EXPECT_EQ(InstanceNames(func), (std::vector<std::string>{"low", "high"}));
    // The callee's body was left before this one began.
    func_info *inc = Named("inc", env);
    ASSERT_NE(inc, nullptr);
    ASSERT_NE(inc->instances, nullptr);
    EXPECT_EQ(inc->instances->released, 1);
    EXPECT_EQ(inc->instances->instances, nullptr);
  };
  SemanticSetBodyHooks(BodyDriverHooks{nullptr, Done});
  {
    SpecWorld world(kCallsEarlier);
    for (const char *name : {"inc", "twice"}) {
      SCOPED_TRACE(name);
      func_info *func = world.Func(name);
      ASSERT_NE(func->instances, nullptr);
      // Both definitions are now in the released state: the list of instances is empty, but the
      // record still leads back to its function and keeps the one parameter. The specification
      // chain must remain, since a later call to the function is checked against it.
      EXPECT_EQ(func->instances->released, 1);
      EXPECT_EQ(func->instances->instances, nullptr);
      EXPECT_EQ(func->instances->func, func);
      EXPECT_EQ(PtrListLength(func->instances->params), 1);
      EXPECT_STREQ(static_cast<ProgVar *>(func->instances->params->head->ptr)->name, "x");
      EXPECT_NE(func->specs, nullptr);
    }
  }
  SemanticSetBodyHooks(BodyDriverHooks{});
  g_done = nullptr;
  EXPECT_EQ(seen, (std::vector<std::string>{"inc", "twice"}));
}

// A reader of released instances stops rather than take the function for
// one without specifications, which would leave its body unverified.
TEST(InstanceReleaseDeathTest, ReadersOfReleasedInstancesStop) {
  struct Row {
    const char *name;
    int which;
  };
  // Each row picks one reader, and all four must give the same message. Reader number 3 is also
  // the one InstanceNames relies on.
  const Row rows[] = {{"EntryState", 0}, {"RunSpecs", 1}, {"RunEnter", 2}, {"InstanceList", 3}};
  for (const Row &r : rows) {
    SCOPED_TRACE(r.name);
    EXPECT_EXIT(
        {
          RunWithHook(kCallsEarlier, [&](func_info *func, const PSTreeNode *, SymbolEnv *env) {
            PlainOutput = 1;
            // Acts only while twice is being handled, because by then the body of inc was left and
            // its instances are gone. During the hook of inc itself these calls would still find
            // them.
            if (std::string(func->name) != "twice") return;
            func_info *inc = Named("inc", env);
            if (r.which == 0) FuncEntryState(inc, env);
            if (r.which == 1) FuncRunSpecs(inc);
            if (r.which == 2) FuncRunEnter(inc, env);
            if (r.which == 3) FuncDefInstanceList(inc);
          });
          exit(0);
        },
        testing::ExitedWithCode(1), "specification instances of `inc' were released with its body");
  }
}

// The record of a released definition still refuses a second definition,
// with or without specifications on either, and with a declaration between.
TEST(InstanceReleaseDeathTest, RedefinitionIsRefusedAfterTheRelease) {
  struct Row {
    const char *name;
    const char *text;
  };
  // Each text defines f twice. In the last one the declaration adds specification b, and the
  // second definition names only b, so it does not repeat the specification of the first. It must
  // be refused all the same.
  const Row rows[] = {
      {"BothWithoutSpecifications", "void f(void) {\n}\nvoid f(void) {\n}\n"},
      {"FirstSpecified",
       "int f(int x) /*@ Require x > 0 Ensure emp */ {\n  return x;\n}\n"
       "int f(int x) {\n  return x;\n}\n"},
      {"SecondSpecified",
       "int f(int x) {\n  return x;\n}\n"
       "int f(int x) /*@ Require x > 0 Ensure emp */ {\n  return x;\n}\n"},
      {"DeclarationBetween",
       "int f(int x) /*@ a Require x > 0 Ensure emp */ {\n  return x;\n}\n"
       "int f(int x) /*@ b Require x < 0 Ensure emp */;\n"
       "int f(int x) /*@ b */ {\n  return x;\n}\n"},
  };
  for (const Row &r : rows) {
    SCOPED_TRACE(r.name);
    // No hook is needed: building the world processes the text and must end the child with status
    // 1. Reaching the exit(0) behind it means the second definition was accepted.
    EXPECT_EXIT(
        {
          PlainOutput = 1;
          SpecWorld world(r.text);
          exit(0);
        },
        testing::ExitedWithCode(1), "Redefinition of `f'");
  }
}

}  // namespace
