// Specifications lowered from real C text for the specification-application
// tests: the text goes through the file-scope checks (syntax-only unless a
// run loads strategies) and every function with specifications is kept by
// name. A caller state is the first Require branch of a function's first
// specification, opened with fresh variables; its parameters are terms for
// the callee's arguments.
#pragma once

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <deque>
#include <map>
#include <string>

#include "SymExec/Paras.h"
#include "SymExec/SymExec/LocalList.h"
#include "SymExec/SymExec/Witness.h"
#include "assertions/assertion.h"
#include "assertions/binder.h"
#include "assertions/expr_val.h"
#include "assertions/format_dispatch.h"
#include "assertions/func_spec.h"
#include "assertions/spec_instance.h"
#include "common/hashmap.h"
#include "common/memory.h"
#include "frontend/parse_render.h"
#include "frontend/partial_program.h"
#include "semantics/env.h"
#include "semantics/pipeline.h"

namespace spec_apply_test {

inline std::map<std::string, func_info *> &Functions() {
  static std::map<std::string, func_info *> functions;
  return functions;
}

inline void OnItem(PartialProgram *item, SymbolEnv *env) {
  std::string name;
  if (item->kind == PP_FUNC_DECL || item->kind == PP_FUNC_DEF) {
    const char *written = item->func.type_name != nullptr
                              ? ParsedDeclaratorName(item->func.type_name->declarator)
                              : nullptr;
    if (written != nullptr) name = written;
  }
  SemanticProcessItem(item, OnItem, env);
  PartialProgramFree(item);
  if (name.empty()) return;
  EnvBinding *binding = EnvLookupBinding(name.c_str(), env);
  if (binding == nullptr || binding->kind != ENV_BIND_PROGVAR) return;
  func_info *func = binding->progvar->func;
  if (func != nullptr && func->specs != nullptr) Functions()[name] = func;
}

// One checked C text and the opened caller states made from it.
class SpecWorld {
 public:
  explicit SpecWorld(const std::string &text, bool syntax_only = true) {
    InstallLocalListCallbacks();
    Functions().clear();
    char templ[] = "/tmp/spec_apply_XXXXXX.c";
    int fd = mkstemps(templ, 2);
    if (fd < 0) abort();
    close(fd);
    path_ = templ;
    std::ofstream(path_) << text;
    ParasSyntaxOnly = syntax_only ? 1 : 0;
    SemanticCheckFile(path_.c_str(), &env_, OnItem);
  }
  ~SpecWorld() {
    for (FuncSpecInstance &i : instances_) FuncSpecInstanceFree(&i);
    Functions().clear();
    EnvFree(&env_);
    std::filesystem::remove(path_);
  }
  SpecWorld(const SpecWorld &) = delete;
  SpecWorld &operator=(const SpecWorld &) = delete;

  SymbolEnv *env() { return &env_; }
  func_info *Func(const std::string &name) {
    auto it = Functions().find(name);
    if (it == Functions().end()) {
      fprintf(stderr, "no function %s with specifications\n", name.c_str());
      abort();
    }
    return it->second;
  }
  // The specification of the function called spec (the first for null).
  const FuncSpec *Spec(const std::string &func, const char *spec = nullptr) {
    for (const FuncSpec *s = Func(func)->specs; s != nullptr; s = s->next) {
      if (spec == nullptr || std::string(s->name) == spec) return s;
    }
    abort();
  }

  // A copy of Require branch `branch` of func's first specification, opened;
  // it carries the specification name and the branch name given.
  Assertion *Caller(const std::string &func, int branch = 0, const char *branch_name = "b1") {
    instances_.emplace_back();
    FuncSpecInstance &inst = instances_.back();
    FuncSpecInstantiate(&inst, Func(func)->specs, &env_);
    AssertionList *n = inst.require;
    for (int i = 0; i < branch && n != nullptr; i++) n = n->next;
    if (n == nullptr) abort();
    Assertion *a = AssertionDeepCopy(n->assertion);
    free(a->spec_name);
    a->spec_name = xstrdup(inst.spec->name);
    free(a->branch_name);
    a->branch_name = branch_name != nullptr ? xstrdup(branch_name) : nullptr;
    return a;
  }
  // The parameter variables of the last opened caller, by position.
  ExprVal *Param(size_t i) {
    FuncSpecInstance &inst = instances_.back();
    return ExprValNewVar(BinderGroupAt(&inst.param_group, i)->id);
  }
  int32_t ParamId(size_t i) { return BinderGroupAt(&instances_.back().param_group, i)->id; }
  int32_t WithId(size_t i) { return BinderGroupAt(&instances_.back().with_group, i)->id; }

  std::string Text(Assertion *a) {
    char *t = AssertionToStr(a, &env_);
    std::string s = t != nullptr ? t : "";
    free(t);
    return s;
  }

 private:
  std::string path_;
  SymbolEnv env_{};
  std::deque<FuncSpecInstance> instances_;
};

inline HashMap *WhereMapNew() {
  return HashMapNew(StrKeyHash, StrKeyEqual, StrKeyFree, InstValueFree);
}
inline void WhereTerm(HashMap *map, const char *name, ExprVal *value) {
  HashMapInsert(map, xformat("v:%s", name), InstValueOfExprVal(value));
}
inline void WhereType(HashMap *map, const char *name, PolyType *type) {
  HashMapInsert(map, xformat("t:%s", name), InstValueOfPolyType(type));
}

}  // namespace spec_apply_test
