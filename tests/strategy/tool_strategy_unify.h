// The `unify` command of tool_strategy:
//
//   tool_strategy unify [--trace] [--arch 32|64] --c FILE.c [FUNC]...
//
// The C file is read with the syntax-only switch on. For each named function
// (every function with specifications, in source order, when none is named)
// its first specification is opened with fresh variables; a copy of the first
// case of its precondition is the source and of its postcondition the target
// of unifySolveEntailment. Instantiated existentials then leave the target
// as the entailment drivers take them (SolveResultAbsorbMapping). Output:
//
//   function NAME
//   result: solved|none
//   exist NAME -> VALUE        (each target existential as given, in binder
//                               order; VALUE in the user format, or none)
//   source:
//   <the residual source in the user format>
//   target:
//   <the residual target in the user format>
//
// --trace turns the verbose trace on. A usage error exits with 2; fatal
// errors take the standard path (message, status 1).
#pragma once

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "SymExec/SymExec/LocalList.h"
#include "SymExec/SymExec/Witness.h"
#include "assertions/assertion.h"
#include "assertions/binder.h"
#include "assertions/expr_val.h"
#include "assertions/format_dispatch.h"
#include "assertions/func_spec.h"
#include "assertions/spec_instance.h"
#include "assertions/user_format.h"
#include "common/hashmap.h"
#include "common/settings.h"
#include "common/trace.h"
#include "frontend/parse_render.h"
#include "frontend/parse_tree.h"
#include "frontend/parsed_assertion.h"
#include "frontend/partial_program.h"
#include "semantics/env.h"
#include "semantics/pipeline.h"
#include "strategy/unify.h"

namespace strategy_tool_unify {

// Functions with specifications, in the order their specifications appeared.
inline std::vector<func_info *> &SpecifiedFunctions() {
  static std::vector<func_info *> functions;
  return functions;
}

inline void OnItem(PartialProgram *item, SymbolEnv *env) {
  std::string name;
  if (item->kind == PP_FUNC_DECL || item->kind == PP_FUNC_DEF) {
    // The checks take the declarator apart: the name is copied first.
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
  if (func == nullptr || func->specs == nullptr) return;
  for (func_info *known : SpecifiedFunctions()) {
    if (known == func) return;
  }
  SpecifiedFunctions().push_back(func);
}

inline std::string UserTerm(const ExprVal *term, SymbolEnv *env) {
  ParsedAssertion *tree = ExprValToUserAnnotPlain(term, env);
  char *text = ParsedAssertionToString(tree);
  std::string out = text != nullptr ? text : "?";
  free(text);
  ParsedAssertionFree(tree);
  return out;
}

inline void PrintAssertion(const char *label, Assertion *a, SymbolEnv *env) {
  char *text = AssertionToUserStr(a, env);
  printf("%s\n%s\n", label, text != nullptr ? text : "");
  free(text);
}

inline Assertion *FirstCase(AssertionList *list) {
  return list != nullptr && list->assertion != nullptr ? AssertionDeepCopy(list->assertion)
                                                       : AssertionNew();
}

inline void RunFunction(func_info *func, SymbolEnv *env) {
  FuncSpecInstance instance{};
  FuncSpecInstantiate(&instance, func->specs, env);
  Assertion *source = FirstCase(instance.require);
  Assertion *target = FirstCase(instance.ensure);
  FuncSpecInstanceFree(&instance);
  BinderGroup given;
  BinderGroupCopy(&given, &target->exist_list);

  printf("function %s\n", func->name);
  fflush(stdout);  // before the trace of the solve
  SolveResult *result = unifySolveEntailment(source, target, env);
  BinderGroup none;
  BinderGroupInit(&none);
  SolveResult *taken = SolveResultNew(nullptr, none, SolveResultMappingNew(), nullptr);
  SolveResultAbsorbMapping(taken, result, target);

  printf("result: %s\n", result != nullptr ? "solved" : "none");
  for (size_t i = 0; i < BinderGroupSize(&given); i++) {
    const BinderDecl *decl = BinderGroupAt(&given, i);
    int found = 0;
    void *value = HashMapFind(taken->exist_mapping, IntToHashKey(decl->id), &found);
    std::string shown =
        value != nullptr ? UserTerm(static_cast<const ExprVal *>(value), env) : "none";
    printf("exist %s -> %s\n", decl->name != nullptr ? decl->name : "?", shown.c_str());
  }
  PrintAssertion("source:", source, env);
  PrintAssertion("target:", target, env);
  fflush(stdout);

  SolveResultFree(taken);
  SolveResultFree(result);
  BinderGroupFree(&given);
  AssertionFree(source);
  AssertionFree(target);
}

inline int Usage() {
  fprintf(stderr, "usage: tool_strategy unify [--trace] [--arch 32|64] --c FILE.c [FUNC]...\n");
  return 2;
}

}  // namespace strategy_tool_unify

// argv[0] is the first argument after the word "unify".
inline int StrategyToolUnify(int argc, char **argv) {
  using namespace strategy_tool_unify;
  const char *file = nullptr;
  std::vector<std::string> names;
  for (int i = 0; i < argc; i++) {
    if (strcmp(argv[i], "--c") == 0 && i + 1 < argc) {
      file = argv[++i];
    } else if (strcmp(argv[i], "--trace") == 0) {
      ExecInfoOutput = 1;
    } else if (strcmp(argv[i], "--arch") == 0 && i + 1 < argc &&
               (strcmp(argv[i + 1], "32") == 0 || strcmp(argv[i + 1], "64") == 0)) {
      ParasArch = atoi(argv[++i]);
    } else if (strncmp(argv[i], "--", 2) == 0) {
      return Usage();
    } else {
      names.emplace_back(argv[i]);
    }
  }
  if (file == nullptr) return Usage();
  ParasSyntaxOnly = 1;
  InstallLocalListCallbacks();
  SymbolEnv env{};
  SemanticCheckFile(file, &env, OnItem);

  std::vector<func_info *> chosen;
  if (names.empty()) chosen = SpecifiedFunctions();
  int status = 0;
  for (const std::string &name : names) {
    func_info *func = nullptr;
    for (func_info *f : SpecifiedFunctions()) {
      if (f->name != nullptr && name == f->name) func = f;
    }
    if (func == nullptr) {
      fprintf(stderr, "tool_strategy unify: no function %s with specifications\n", name.c_str());
      status = 2;
      continue;
    }
    chosen.push_back(func);
  }
  if (status == 0) {
    for (func_info *func : chosen) RunFunction(func, &env);
  }
  SpecifiedFunctions().clear();
  EnvFree(&env);
  return status;
}
