// The `match` command of tool_strategy:
//
//   tool_strategy match --c FILE.c FUNC RULEFILE
//
// The C file (syntax-only) gives the environment; the first specification of
// FUNC is opened with fresh variables, the first case of its precondition is
// the source and of its postcondition the target, whose existentials are the
// keys of the exist mapping. The rule file is compiled as `load` compiles it;
// the first record's groups are tried in order, a left group against the
// source and a right one against the target, each alternative against the Sep
// list (spatial) or Prop list (pure) in list order, skipping atoms an earlier
// group took, on a copy of the bindings. The first match is kept: no
// backtracking. Output:
//
//   left|right POSITION: atom K          (K from 0 in the list searched)
//   left|right POSITION: no match        (and nothing more, status 0)
//   types ok|failed                      (checkRuleVarTypes)
//   bind NAME = TERM | type NAME = TYPE | store NAME = STORAGE TYPE
//                                        (sorted by name, inner format)
//   add left|right: ATOM                 (each add action, instantiated)
//
// A usage error exits with 2; fatal errors take the standard path.
#pragma once

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "assertions/assertion.h"
#include "assertions/binder.h"
#include "assertions/func_spec.h"
#include "assertions/inner_format.h"
#include "assertions/mapping.h"
#include "assertions/prop.h"
#include "assertions/spec_instance.h"
#include "common/diag.h"
#include "semantics/nimbratype.h"
#include "strategy/match.h"
#include "strategy/strategy_lib.h"
#include "tests/strategy/tool_strategy_unify.h"

namespace strategy_tool_match {

inline std::string Own(char *text) {
  std::string out = text != nullptr ? text : "NULL";
  free(text);
  return out;
}

// Atoms of one side already taken by a group: Sep indices and Prop indices.
struct Taken {
  std::set<int> seps;
  std::set<int> props;
};

// Tries the alternatives of one group against one side; on a match the kept
// bindings replace *bindings and the atom's index is returned, else -1.
inline int MatchGroup(const StrategyLibPatternGroup *group, Assertion *side, Taken *taken,
                      charMapping **bindings, const intMapping *exist,
                      const charMapping *varTypes, SymbolEnv *env) {
  for (const StrategyLibPatternList *alt = group->patterns; alt != nullptr; alt = alt->next) {
    const StrategyLibPattern *pattern = alt->pattern;
    int k = 0;
    if (pattern->side == STRATEGY_LIB_SPATIAL) {
      for (const SepList *s = side->sep_list; s != nullptr; s = s->next, k++) {
        if (taken->seps.count(k) != 0) continue;
        charMapping *copy = charMappingCopy(*bindings);
        if (matchSeparation(s->sep, pattern->sep, copy, exist, varTypes, env)) {
          charMappingFree(*bindings);
          *bindings = copy;
          taken->seps.insert(k);
          return k;
        }
        charMappingFree(copy);
      }
    } else {
      for (const PropList *p = side->prop_list; p != nullptr; p = p->next, k++) {
        if (taken->props.count(k) != 0) continue;
        charMapping *copy = charMappingCopy(*bindings);
        if (matchProposition(p->prop, pattern->prop, copy, exist, env)) {
          charMappingFree(*bindings);
          *bindings = copy;
          taken->props.insert(k);
          return k;
        }
        charMappingFree(copy);
      }
    }
  }
  return -1;
}

inline void PrintBindings(const charMapping *bindings, SymbolEnv *env) {
  std::vector<std::pair<std::string, std::string>> lines;
  for (const charMappingEntry *e = bindings->newest; e != nullptr; e = e->older) {
    const MappingValue *v = e->value;
    std::string line;
    if (v == nullptr) {
      line = std::string("bind ") + e->key + " = NULL";
    } else {
      switch (v->tag) {
        case MAPPING_VALUE_EXPR_VAL:
          line = std::string("bind ") + e->key + " = " +
                 Own(ExprValToStrInner(static_cast<const ExprVal *>(v->payload), env));
          break;
        case MAPPING_VALUE_POLY_TYPE:
          line = std::string("type ") + e->key + " = " +
                 Own(PolyTypeToStrInner(static_cast<const PolyType *>(v->payload), env));
          break;
        case MAPPING_VALUE_STORE_CTYPE:
          line = std::string("store ") + e->key + " = " +
                 Own(StoreCTypeToString(static_cast<const StoreCType *>(v->payload), env));
          break;
        case MAPPING_VALUE_PATTERN_POLY_TYPE:
        case MAPPING_VALUE_RAW:
          line = std::string("bind ") + e->key + " = ?";
          break;
        default:
          line = std::string("bind ") + e->key + " = ?";
          break;
      }
    }
    lines.emplace_back(e->key, line);
  }
  std::sort(lines.begin(), lines.end());
  for (const auto &l : lines) printf("%s\n", l.second.c_str());
}

inline void PrintAdd(const char *side, const StrategyLibPattern *pattern,
                     const charMapping *bindings, SymbolEnv *env) {
  std::string text;
  if (pattern->side == STRATEGY_LIB_SPATIAL) {
    Sep *sep = instPatternSep(pattern->sep, bindings, env);
    text = Own(SepToStrInner(sep, env));
    SepFree(sep);
  } else {
    Prop *prop = instPatternProp(pattern->prop, bindings, env);
    text = Own(PropToStrInner(prop, env));
    PropFree(prop);
  }
  printf("add %s: %s\n", side, text.c_str());
  fflush(stdout);
}

inline void RunRule(const StrategyLibRule *rule, Assertion *source, Assertion *target,
                    SymbolEnv *env) {
  intMapping *exist = intMappingNew();
  for (size_t i = 0; i < BinderGroupSize(&target->exist_list); i++) {
    intMappingInsert(static_cast<uint32_t>(BinderGroupAt(&target->exist_list, i)->id), nullptr,
                     exist);
  }
  charMapping *bindings = charMappingNew(1);
  Taken left, right;
  bool matched = true;
  for (const StrategyLibPatternGroup *g = rule->groups; g != nullptr; g = g->next) {
    const char *side = g->left ? "left" : "right";
    int k = MatchGroup(g, g->left ? source : target, g->left ? &left : &right, &bindings, exist,
                       rule->varTypes, env);
    if (k < 0) {
      printf("%s %d: no match\n", side, g->position);
      matched = false;
      break;
    }
    printf("%s %d: atom %d\n", side, g->position, k);
  }
  fflush(stdout);
  if (matched) {
    printf("types %s\n", checkRuleVarTypes(bindings, rule->varTypes, env) ? "ok" : "failed");
    PrintBindings(bindings, env);
    fflush(stdout);
    for (const StrategyLibActionList *a = rule->actions; a != nullptr; a = a->next) {
      const StrategyLibAction *action = a->action;
      if (action->kind == STRATEGY_ACTION_LEFT_ADD) PrintAdd("left", action->pattern, bindings, env);
      if (action->kind == STRATEGY_ACTION_RIGHT_ADD) {
        PrintAdd("right", action->pattern, bindings, env);
      }
    }
  }
  charMappingFree(bindings);
  intMappingFree(exist);
}

inline int Usage() {
  fprintf(stderr, "usage: tool_strategy match --c FILE.c FUNC RULEFILE\n");
  return 2;
}

}  // namespace strategy_tool_match

// argv[0] is the first argument after the word "match".
// compile: compiles one rule file into the library against env, as `load` does.
inline int StrategyToolMatch(int argc, char **argv, void (*compile)(const char *, SymbolEnv *)) {
  using namespace strategy_tool_match;
  if (argc != 4 || strcmp(argv[0], "--c") != 0) return Usage();
  const char *file = argv[1];
  const char *name = argv[2];
  const char *rules = argv[3];
  ParasSyntaxOnly = 1;
  InstallLocalListCallbacks();
  SymbolEnv env{};
  SemanticCheckFile(file, &env, strategy_tool_unify::OnItem);
  func_info *func = nullptr;
  for (func_info *f : strategy_tool_unify::SpecifiedFunctions()) {
    if (f->name != nullptr && strcmp(f->name, name) == 0) func = f;
  }
  strategy_tool_unify::SpecifiedFunctions().clear();
  if (func == nullptr) {
    fprintf(stderr, "tool_strategy match: no function %s with specifications\n", name);
    EnvFree(&env);
    return 2;
  }
  // Strategy errors name the current location; the C file's end is none.
  SetCurrentFileName(nullptr);
  CurrentLine = 0;
  compile(rules, &env);

  const StrategyLibRule *rule = nullptr;
  for (const StrategyLibNode *scope = StrategyLibScopes; scope != nullptr && rule == nullptr;
       scope = scope->next) {
    for (int32_t level = 0; level < kStrategyLibLevels && rule == nullptr; ++level) {
      if (scope->buckets[level].head != nullptr) rule = scope->buckets[level].head->rule;
    }
  }
  int status = 0;
  if (rule == nullptr) {
    fprintf(stderr, "tool_strategy match: no rule in %s\n", rules);
    status = 2;
  } else {
    FuncSpecInstance instance{};
    FuncSpecInstantiate(&instance, func->specs, &env);
    Assertion *source = strategy_tool_unify::FirstCase(instance.require);
    Assertion *target = strategy_tool_unify::FirstCase(instance.ensure);
    FuncSpecInstanceFree(&instance);
    RunRule(rule, source, target, &env);
    AssertionFree(source);
    AssertionFree(target);
  }
  freeStrategyLib();
  EnvFree(&env);
  return status;
}
