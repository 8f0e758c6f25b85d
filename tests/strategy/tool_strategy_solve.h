// The `solve` command of tool_strategy:
//
//   tool_strategy solve --c FILE.c [--rules RULEFILE]... [--text NAME]...
//                       [--scope NAME]... [--no-core] [--unify] [--trace]
//                       [--builtin] [FUNC]... [--pipeline]
//
// plus the verifier's strategy options, parsed by their real option group
// ("--strategy-application-limit N", "--no-record-strategies", ...).
//
// The C file is read as `unify` reads it (with --pipeline: with the
// syntax-only switch off, so that the library holds what the dispatcher
// loads: the shipped texts, the file list, include-strategies files) and
// gives the goals: for each named
// function (every function with specifications when none is named) the first
// case of its first specification's precondition is the source and of its
// postcondition the target. Every rule file is compiled as `load` compiles
// it (--builtin: as a built-in text, which may use levels up to 199); every
// shipped text named by --text ("builtin/common.strategies", ...) is loaded
// as the verifier loads it, before the rule files. The strategy solver runs
// on each goal with the given scopes, "core" in
// front unless --no-core (solveEntailmentCoreOpt). With --unify, when target
// atoms, existentials or specifications remain, unifySolveEntailment runs
// next and its instantiations join the solver's. Output:
//
//   function NAME
//   result: solved|none          (none only when --unify answered none)
//   exist NAME -> VALUE          (each target existential as given, in binder
//                                 order; VALUE in the user format, or none)
//   left added NAME              (each binder the rules added on the left)
//   source:
//   <the residual source in the user format>
//   target:
//   <the residual target in the user format>
//
// "solved" says only that the solvers finished: what is left of the goal is
// the residue printed after it. --trace turns the verbose trace on. A usage
// error exits with 2; fatal errors take the standard path (message, status 1).
#pragma once

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "SymExec/Cli.h"
#include "SymExec/Paras.h"
#include "SymExec/SymExec/LocalList.h"
#include "SymExec/SymExec/Witness.h"
#include "assertions/assertion.h"
#include "assertions/binder.h"
#include "assertions/func_spec.h"
#include "assertions/spec_instance.h"
#include "common/hashmap.h"
#include "common/list.h"
#include "common/memory.h"
#include "common/trace.h"
#include "semantics/env.h"
#include "semantics/pipeline.h"
#include "strategy/strategy_lib.h"
#include "strategy/strategy_load.h"
#include "strategy/strategy_solver.h"
#include "strategy/unify.h"
#include "tests/strategy/tool_strategy_unify.h"

namespace strategy_tool_solve {

struct Options {
  const char *file = nullptr;
  std::vector<const char *> rules;
  std::vector<const char *> texts;
  std::vector<const char *> scopes;
  std::vector<std::string> functions;
  std::vector<char *> strategyArgs;  // for the option group, the program name first
  int withCore = 1;
  bool unify = false;
  int32_t builtin = 0;
  bool pipeline = false;
};

inline int Usage() {
  fprintf(stderr,
          "usage: tool_strategy solve --c FILE.c [--rules RULEFILE]... [--text NAME]... "
          "[--scope NAME]... [--no-core] [--unify] [--trace] [--builtin] [FUNC]...\n");
  return 2;
}

// The strategy option of that name (before any '='), or null.
inline const CliOption *StrategyOption(const CliOptionTable *table, const char *argument) {
  for (int32_t i = 0; i < table->count; i++) {
    const CliOption *o = &table->items[i];
    if (o->name == nullptr) continue;
    size_t n = strlen(o->name);
    if (strncmp(argument, o->name, n) == 0 && (argument[n] == '\0' || argument[n] == '=')) {
      return o;
    }
  }
  return nullptr;
}

// 0 when the command line is usable.
inline int ParseOptions(int argc, char **argv, const CliOptionTable *table, Options *out) {
  for (int i = 0; i < argc; i++) {
    const char *a = argv[i];
    if (strcmp(a, "--c") == 0 && i + 1 < argc) {
      out->file = argv[++i];
    } else if (strcmp(a, "--rules") == 0 && i + 1 < argc) {
      out->rules.push_back(argv[++i]);
    } else if (strcmp(a, "--text") == 0 && i + 1 < argc) {
      out->texts.push_back(argv[++i]);
    } else if (strcmp(a, "--scope") == 0 && i + 1 < argc) {
      out->scopes.push_back(argv[++i]);
    } else if (strcmp(a, "--no-core") == 0) {
      out->withCore = 0;
    } else if (strcmp(a, "--unify") == 0) {
      out->unify = true;
    } else if (strcmp(a, "--builtin") == 0) {
      out->builtin = 1;
    } else if (strcmp(a, "--pipeline") == 0) {
      out->pipeline = true;
    } else if (strcmp(a, "--trace") == 0) {
      ExecInfoOutput = 1;
    } else if (const CliOption *o = StrategyOption(table, a)) {
      out->strategyArgs.push_back(argv[i]);
      bool joined = strchr(a, '=') != nullptr;
      if (o->match_kind == CLI_MATCH_VALUE && !joined) {
        if (i + 1 >= argc) return -1;
        out->strategyArgs.push_back(argv[++i]);
      }
    } else if (strncmp(a, "--", 2) == 0) {
      return -1;
    } else {
      out->functions.emplace_back(a);
    }
  }
  return out->file == nullptr ? -1 : 0;
}

inline void RunFunction(func_info *func, const Options &options, const StringList *scopes,
                        SymbolEnv *env) {
  using strategy_tool_unify::FirstCase;
  using strategy_tool_unify::PrintAssertion;
  using strategy_tool_unify::UserTerm;
  FuncSpecInstance instance{};
  FuncSpecInstantiate(&instance, func->specs, env);
  Assertion *source = FirstCase(instance.require);
  Assertion *target = FirstCase(instance.ensure);
  FuncSpecInstanceFree(&instance);
  BinderGroup given;
  BinderGroupCopy(&given, &target->exist_list);

  printf("function %s\n", func->name);
  fflush(stdout);  // before the trace of the solve
  SolveResult *result =
      solveEntailmentCoreOpt(source, target, env, scopes, options.withCore, nullptr);
  bool answered = true;
  if (options.unify &&
      (target->sep_list != nullptr || BinderGroupSize(&target->exist_list) != 0 ||
       (target->fp_spec_list != nullptr && target->fp_spec_list->head != nullptr))) {
    SolveResult *unified = unifySolveEntailment(source, target, env);
    answered = unified != nullptr;
    SolveResultAbsorbMapping(result, unified, target);
    SolveResultFree(unified);
  }
  fflush(stdout);

  printf("result: %s\n", answered ? "solved" : "none");
  for (size_t i = 0; i < BinderGroupSize(&given); i++) {
    const BinderDecl *decl = BinderGroupAt(&given, i);
    int found = 0;
    void *value = HashMapFind(result->exist_mapping, IntToHashKey(decl->id), &found);
    std::string shown =
        value != nullptr ? UserTerm(static_cast<const ExprVal *>(value), env) : "none";
    printf("exist %s -> %s\n", decl->name != nullptr ? decl->name : "?", shown.c_str());
  }
  for (size_t i = 0; i < BinderGroupSize(&result->binders); i++) {
    const BinderDecl *decl = BinderGroupAt(&result->binders, i);
    printf("left added %s\n", decl->name != nullptr ? decl->name : "?");
  }
  PrintAssertion("source:", source, env);
  PrintAssertion("target:", target, env);
  fflush(stdout);

  SolveResultFree(result);
  BinderGroupFree(&given);
  AssertionFree(source);
  AssertionFree(target);
}

}  // namespace strategy_tool_solve

// argv[0] is the first argument after the word "solve"; compile(path, env,
// builtin) loads one rule file into the library as `load` does.
template <typename Compile>
int StrategyToolSolve(int argc, char **argv, Compile &&compile) {
  using namespace strategy_tool_solve;
  CliOptionTable table;
  CliOptionTableInit(&table);
  ParasAddStrategyOptions(&table);
  Options options;
  char program[] = "tool_strategy solve";
  options.strategyArgs.push_back(program);
  if (ParseOptions(argc, argv, &table, &options) != 0) {
    CliOptionTableFree(&table);
    return Usage();
  }
  CliParse(static_cast<int>(options.strategyArgs.size()), options.strategyArgs.data(),
           "strategy options", &table);
  CliOptionTableFree(&table);

  // --pipeline: read as the pipeline reads it, the dispatcher loading the
  // fixed texts, the array texts of the element types the specifications
  // use, the file list and the include-strategies files, before the rule
  // files given here.
  ParasSyntaxOnly = options.pipeline ? 0 : 1;
  InstallLocalListCallbacks();
  SymbolEnv env{};
  SemanticCheckFile(options.file, &env, strategy_tool_unify::OnItem);
  ParasSyntaxOnly = 1;
  // Strategy errors name the current location; the C file's end is none.
  SetCurrentFileName(nullptr);
  CurrentLine = 0;

  std::vector<func_info *> &known = strategy_tool_unify::SpecifiedFunctions();
  std::vector<func_info *> chosen;
  if (options.functions.empty()) chosen = known;
  int status = 0;
  for (const std::string &name : options.functions) {
    func_info *func = nullptr;
    for (func_info *f : known) {
      if (f->name != nullptr && name == f->name) func = f;
    }
    if (func == nullptr) {
      fprintf(stderr, "tool_strategy solve: no function %s with specifications\n", name.c_str());
      status = 2;
      continue;
    }
    chosen.push_back(func);
  }
  for (const char *name : options.texts) {
    if (builtinStrategyTextOfName(name) == nullptr) {
      fprintf(stderr, "tool_strategy solve: no shipped text %s\n", name);
      status = 2;
    }
  }
  if (status == 0) {
    for (const char *name : options.texts) {
      loadBuiltinStrategyText(name, builtinStrategyTextOfName(name), &env);
    }
    for (const char *rules : options.rules) compile(rules, &env, options.builtin);
    StringList *scopes = StringListNew();
    for (const char *scope : options.scopes) StringListAppend(xstrdup(scope), scopes);
    for (func_info *func : chosen) RunFunction(func, options, scopes, &env);
    StringListFree(scopes);
  }
  known.clear();
  freeStrategyLib();
  StrategyLoadReset();
  EnvFree(&env);
  return status;
}
