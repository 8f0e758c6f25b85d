// The environment and goals of solve_cases/units.c, rule texts loaded into
// the library, and compact texts of goals, for the rule application and
// solver tests.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <regex>
#include <string>

#include "SymExec/SymExec/LocalList.h"
#include "SymExec/SymExec/Witness.h"
#include "assertions/assertion.h"
#include "assertions/binder.h"
#include "assertions/expr_val.h"
#include "assertions/func_spec.h"
#include "assertions/inner_format.h"
#include "assertions/mapping.h"
#include "assertions/prop.h"
#include "assertions/spec_instance.h"
#include "common/diag.h"
#include "common/hashmap.h"
#include "common/settings.h"
#include "semantics/env.h"
#include "semantics/pipeline.h"
#include "strategy/strategy_lib.h"
#include "strategy/strategy_load.h"
#include "tests/assertions/owned.h"
#include "tests/strategy/tool_strategy_unify.h"

struct SolveGoal {
  AssertionPtr source;
  AssertionPtr target;
};

class SolverFixture : public ::testing::Test {
 public:
  SymbolEnv env{};

  void SetUp() override {
    ParasSyntaxOnly = 1;
    InstallLocalListCallbacks();
    const std::string path = std::string(ORVO_TEST_DATA) + "/strategy/solve_cases/units.c";
    SemanticCheckFile(path.c_str(), &env, strategy_tool_unify::OnItem);
    SetCurrentFileName(nullptr);
    CurrentLine = 0;
  }

  void TearDown() override {
    strategy_tool_unify::SpecifiedFunctions().clear();
    freeStrategyLib();
    EnvFree(&env);
  }

  // The first cases of the first specification of func.
  SolveGoal Goal(const char *func) {
    for (func_info *f : strategy_tool_unify::SpecifiedFunctions()) {
      if (f->name == nullptr || std::string(f->name) != func) continue;
      FuncSpecInstance instance{};
      FuncSpecInstantiate(&instance, f->specs, &env);
      SolveGoal goal{AssertionPtr(strategy_tool_unify::FirstCase(instance.require)),
                     AssertionPtr(strategy_tool_unify::FirstCase(instance.ensure))};
      FuncSpecInstanceFree(&instance);
      return goal;
    }
    ADD_FAILURE() << "no goal " << func;
    return SolveGoal{AssertionPtr(AssertionNew()), AssertionPtr(AssertionNew())};
  }

  // Compiles a rule text (levels up to 199) under a name of its own.
  void Load(const std::string &text, const RecordInfo *origin = nullptr,
            const char *name = "unit.strategies") {
    loadStrategyText(name, text.c_str(), &env, origin);
  }

  static const StrategyLibRule *Rule(const char *scope, int32_t id) {
    StrategyLibRuleList *buckets = getStrategyLibScope(scope, 1);
    for (int32_t level = 0; buckets != nullptr && level < kStrategyLibLevels; level++) {
      for (StrategyLibRuleNode *n = buckets[level].head; n != nullptr; n = n->next) {
        if (n->rule->id == id) return n->rule;
      }
    }
    ADD_FAILURE() << "no rule " << id << " in " << scope;
    return nullptr;
  }

  // The id of the binder of that name in the group, -1 when none.
  static int32_t BinderId(BinderGroup *group, const char *name) {
    for (size_t i = 0; i < BinderGroupSize(group); i++) {
      BinderDecl *d = BinderGroupAt(group, i);
      if (d->name != nullptr && std::string(d->name) == name) return d->id;
    }
    return -1;
  }

  // Names of a binder group in order, "-" when empty.
  static std::string Names(BinderGroup *group) {
    std::string out;
    for (size_t i = 0; i < BinderGroupSize(group); i++) {
      const char *name = BinderGroupAt(group, i)->name;
      out += (out.empty() ? "" : " ") + std::string(name != nullptr ? name : "?");
    }
    return out.empty() ? "-" : out;
  }

  std::string Text(const ExprVal *e) { return Own(ExprValToStrInner(e, &env)); }
  std::string Text(const Prop *p) { return Own(PropToStrInner(p, &env)); }
  std::string Text(const Sep *s) { return Own(SepToStrInner(s, &env)); }
  // Propositions, then atoms, joined by "; "; "emp" when none.
  std::string Text(const Assertion *a) {
    std::string out;
    auto add = [&](const std::string &s) { out += (out.empty() ? "" : "; ") + s; };
    for (const PropList *p = a->prop_list; p != nullptr; p = p->next) add(Text(p->prop));
    for (const SepList *s = a->sep_list; s != nullptr; s = s->next) add(Text(s->sep));
    return out.empty() ? "emp" : out;
  }
  // The value of id in an exist mapping: "unset", "missing" or the term.
  std::string Value(const intMapping *m, int32_t id) {
    if (!intMappingContains(static_cast<uint32_t>(id), m)) return "missing";
    MappingValue *v = intMappingFind(static_cast<uint32_t>(id), m);
    if (v == nullptr) return "unset";
    return Text(static_cast<const ExprVal *>(v->payload));
  }
  // The value of id in a result's map: "unset", "missing" or the term.
  std::string Value(const SolveResult *r, int32_t id) {
    int found = 0;
    void *v = HashMapFind(r->exist_mapping, IntToHashKey(id), &found);
    if (!found) return "missing";
    return v != nullptr ? Text(static_cast<const ExprVal *>(v)) : "unset";
  }

  // Generated and program names carry their ids; the tests use names only.
  static std::string Own(char *text) {
    std::string out = text != nullptr ? text : "<null>";
    free(text);
    return std::regex_replace(out, std::regex("([A-Za-z][A-Za-z0-9]*)_[0-9]+"), "$1");
  }
};
