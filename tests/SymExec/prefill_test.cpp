// Prefill evaluation of a call's where(...) bindings against the caller's
// entry state: the bindings of a `return callee(...) /*@ where ... */` are
// taken from the checked piece and evaluated without loading rule texts.
#include <gtest/gtest.h>

#include <string>

#include "SymExec/SymExec/CexprExecState.h"
#include "SymExec/SymExec/LocalList.h"
#include "SymExec/Trans/Cexpr.h"
#include "SymExec/middle_end/SymExecutor.h"
#include "assertions/inner_format.h"
#include "common/diag.h"
#include "common/settings.h"
#include "frontend/partial_stmt.h"
#include "semantics/func_specs.h"
#include "tests/SymExec/spec_apply_fixture.h"
#include "tests/common/child_run.h"

namespace {

using spec_apply_test::SpecWorld;
using spec_apply_test::WhereMapNew;

// The first call annotation clause of the body's return piece, and the
// function's entry state, as the body driver shows them.
CexprCallAnnot *g_annot = nullptr;
// Both globals are filled at most once for each Body and reset by its destructor, so a test starts
// from null pointers.
AssertionList *g_entry = nullptr;

// Keeps the annotation of the first return that is an annotated call. Once g_annot is set, later
// pieces are ignored. The copy belongs to g_annot and is released in ~Body.
void Piece(const PartialStmt *stmt, SymbolEnv *) {
  if (stmt->kind != PS_RETURN || stmt->ret.exec == nullptr || g_annot != nullptr) return;
  const Cexpr *e = stmt->ret.exec;
  if (e->t == C_CALL && e->call.annot != nullptr) g_annot = CexprCallAnnotCopy(e->call.annot);
}

// Takes the opened Require of the first function reported with a spec instance. That list is the
// state the where bindings are later evaluated in, already turned into its addressable form.
void Done(func_info *func, ASTBuilder *, PSTreeNode *, SymbolEnv *env) {
  if (func == nullptr || func->instances == nullptr || g_entry != nullptr) return;
  const auto *i = static_cast<const SpecInstance *>(func->instances->instances);
  g_entry = AssertionListToAddressable(i->opened.require, env);
}

struct Body {
  std::unique_ptr<SpecWorld> world;
  explicit Body(const std::string &text) {
    // The hooks are global and must be installed before SpecWorld is built, because its
    // constructor drives the bodies. They are reset right after, so a world built elsewhere does
    // not write to g_annot and g_entry.
    SemanticSetBodyHooks(BodyDriverHooks{Piece, Done});
    world = std::make_unique<SpecWorld>(text);
    SemanticSetBodyHooks(BodyDriverHooks{});
  }
  // The destructor body runs before the world member is destroyed, so the annotation and the entry
  // state are released while their environment still exists. Nulling the pointers lets the next
  // Body capture again.
  ~Body() {
    CexprCallAnnotFree(g_annot);
    AssertionListFree(g_entry);
    g_annot = nullptr;
    g_entry = nullptr;
  }
  SymbolEnv *env() { return world->env(); }
  std::string Value(HashMap *where, const char *key) {
    const InstValue *v = static_cast<const InstValue *>(HashMapFind(where, key, nullptr));
    if (v == nullptr || v->tag != INST_VALUE_EXPR) return "<none>";
    char *t = ExprValToStrInner(v->expr, env());
    std::string s = t;
    free(t);
    return s;
  }
};

// One callee has a single value binder v; the other adds a type binder A and a list l, which the
// tests leave unbound.
const char kCallee[] =
    "int next(int x) /*@ With v Require x == v && v < 100 Ensure __return == v + 1 */;\n"
    "int pick(int x) /*@ With {A} (l : list A) (k : Z) Require x == k Ensure __return == k */;\n";

TEST(PrefillTest, BindingsTakeTheirValuesFromTheCallerState) {
  Body b(std::string(kCallee) +
         "int f(int *p) /*@ Require *p == 5 Ensure __return == 6 */\n"
         "{\n  return next(*p) /*@ where v = *p + 0 */;\n}\n");
  ASSERT_NE(g_annot, nullptr);
  ASSERT_NE(g_entry, nullptr);
  HashMap *where = WhereMapNew();
  // A deep copy is handed over, so g_entry stays whole for ~Body to free. The bindings are
  // delivered through the where map, the outcomes through the result.
  FuncCallExecRes *res =
      PrefillEvaluate(AssertionDeepCopy(g_entry->assertion), g_annot, where, b.env());
  ASSERT_NE(res, nullptr);
  ASSERT_NE(res->outcomes, nullptr);
  EXPECT_EQ(res->outcomes->next, nullptr);
  EXPECT_EQ(where->count, 1u);
  // The read of *p became the value of p's cell in the caller state.
  std::string value = b.Value(where, "v:v");
  EXPECT_NE(value, "<none>");
  // The addition is substituted but not folded: *p + 0 with *p == 5 gives "(5 + 0)", not "5".
  EXPECT_EQ(value, "(5 + 0)");
  FuncCallExecResFree(res);
  HashMapFree(where);
}

TEST(PrefillTest, TypeBindingsAreCopied) {
  Body b(std::string(kCallee) +
         "int f(int x) /*@ Require x == 1 Ensure __return == 1 */\n"
         "{\n  return pick(x) /*@ where {A = Z} k = 1 */;\n}\n");
  ASSERT_NE(g_annot, nullptr);
  HashMap *where = WhereMapNew();
  FuncCallExecRes *res =
      PrefillEvaluate(AssertionDeepCopy(g_entry->assertion), g_annot, where, b.env());
  // Only A and k are counted. The binder l is not named in the where clause and gets no entry.
  EXPECT_EQ(where->count, 2u);
  // Keys carry a prefix, "t:" for type bindings and "v:" for value bindings.
  const InstValue *t = static_cast<const InstValue *>(HashMapFind(where, "t:A", nullptr));
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->tag, INST_VALUE_TYPE);
  EXPECT_EQ(b.Value(where, "v:k"), "1");
  FuncCallExecResFree(res);
  HashMapFree(where);
}

TEST(PrefillDeathTest, FailuresOfTheApplication) {
  struct Case {
    const char *name;
    const char *body;
    const char *want;
  };
  const Case cases[] = {
      // A read of a cell the caller state does not hold: no precondition branch.
      {"MissingCell",
       "int f(int *p, int *q) /*@ Require *p == 5 Ensure __return == 6 */\n"
       "{\n  return next(*p) /*@ where v = *q */;\n}\n",
       "Prefill Evaluation failed: Find error in Precondition for function call in "},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    ChildResult r = RunPlainInChild([&] {
      // The world is built inside the child, so the parent's g_annot and g_entry stay null.
      Body b(std::string(kCallee) + c.body);
      HashMap *where = WhereMapNew();
      // Clears the global source position before the evaluation. The expected text ends at "in ",
      // so whatever location follows it is not compared.
      SetCurrentFileName(nullptr);
      CurrentLine = 0;
      PrefillEvaluate(AssertionDeepCopy(g_entry->assertion), g_annot, where, b.env());
    });
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.err.find(c.want), std::string::npos) << r.err;
  }
}

}  // namespace
