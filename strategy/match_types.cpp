// The type check of a rule's bindings against its declared variable types.
#include <algorithm>
#include <cstring>
#include <vector>

#include "assertions/expr_val.h"
#include "assertions/mapping.h"
#include "assertions/poly_type.h"
#include "assertions/type_infer.h"
#include "compiler/logic_type.h"
#include "strategy/match.h"
#include "strategy/pattern.h"
#include "semantics/env.h"
#include "strategy/strategy_fatal.h"

namespace {

// Walks a declared type and tells whether the bindings settle it. A type variable needs a non-null
// poly type, a variable argument of an indexed type needs a non-null store C type, and a PPT_UVAR
// never counts as settled. A null type gives false.
bool fullyBound(const PatternPolyType *type, const charMapping *bindings) {
  if (type == nullptr) return false;
  switch (static_cast<PatternPolyTypeKind>(type->kind)) {
    case PPT_VAR: {
      const MappingValue *v = charMappingFind(type->name, bindings);
      // The tag is tested along with the payload because the payload carries no type of its own
      // and is later cast according to the tag.
      return v != nullptr && v->tag == MAPPING_VALUE_POLY_TYPE && v->payload != nullptr;
    }
    case PPT_INDEXED: {
      const PatternStoreCType *arg = type->indexed.arg;
      if (arg == nullptr) return false;
      if (arg->kind != PSCT_VAR) return true;
      const MappingValue *v = charMappingFind(arg->var.name, bindings);
      return v != nullptr && v->tag == MAPPING_VALUE_STORE_CTYPE && v->payload != nullptr;
    }
    case PPT_APP:
      if (type->app == nullptr) return false;
      for (const PatternPolyTypeList *a = type->app->args; a != nullptr; a = a->next) {
        if (!fullyBound(a->head, bindings)) return false;
      }
      return true;
    case PPT_ARROW:
      return type->arrow != nullptr && fullyBound(type->arrow->from, bindings) &&
             fullyBound(type->arrow->to, bindings);
    case PPT_CONST:
      return true;
    case PPT_UVAR:
      return false;
  }
  return false;
}

// The logic type of a bound term as a PolyType, or null when it has none.
PolyType *termType(const ExprVal *term, SymbolEnv *env) {
  // The intermediate Atype is released once converted. The returned PolyType belongs to the
  // caller, which frees it with PolyTypeFree.
  Atype *type = ExprValGetType(term, env);
  if (type == nullptr) return nullptr;
  PolyType *poly = AnnotTypeToPolyType(type);
  AtypeRelease(type);
  return poly;
}

}  // namespace

// Works in three passes: match each bound term against its declared type, settle the pairs kept in
// type_pairs, then require each declared type to be fully bound. Returns 1 on success and 0 at the
// first failure. varTypes may be null, but bindings is dereferenced and must not be.
int32_t checkRuleVarTypes(charMapping *bindings, const charMapping *varTypes, SymbolEnv *env) {
  std::vector<const charMappingEntry *> entries;
  for (const charMappingEntry *e = varTypes != nullptr ? varTypes->newest : nullptr; e != nullptr; e = e->older) {
    entries.push_back(e);
  }
  // The list runs from newest to oldest, so sorting by key makes the matching order independent of
  // insertion order. Keys added as x then y are walked as y, x but matched as x, y.
  std::sort(entries.begin(), entries.end(),
            [](const charMappingEntry *a, const charMappingEntry *b) {
              return strcmp(a->key, b->key) < 0;
            });
  // An entry with no value or with another tag yields null, and both loops below then skip it.
  auto declaredOf = [](const charMappingEntry *e) -> const PatternPolyType * {
    if (e->value == nullptr || e->value->tag != MAPPING_VALUE_PATTERN_POLY_TYPE) return nullptr;
    return static_cast<const PatternPolyType *>(e->value->payload);
  };
  for (const charMappingEntry *e : entries) {
    const PatternPolyType *declared = declaredOf(e);
    const MappingValue *bound = charMappingFind(e->key, bindings);
    // A variable with no bound term is passed over here, yet its declared type must still pass the
    // last loop.
    if (declared == nullptr || bound == nullptr) continue;
    if (bound->tag != MAPPING_VALUE_EXPR_VAL || bound->payload == nullptr) return 0;
    PolyType *type = termType(static_cast<const ExprVal *>(bound->payload), env);
    if (type == nullptr) return 0;
    int32_t ok = matchPolyType(type, declared, bindings, nullptr, env);
    // Freed before the verdict is tested, so that a failed match releases the type as well.
    PolyTypeFree(type);
    if (!ok) return 0;
  }
  // The pairs come after the terms, because matching the terms can supply the bindings that these
  // patterns need.
  for (const charMappingTypePair *p = bindings->type_pairs; p != nullptr; p = p->next) {
    if (!fullyBound(p->pattern, bindings)) return 0;
    // Bound now, the pattern compares with the stored type without deferring.
    if (!matchPolyType(p->type, p->pattern, bindings, nullptr, env)) return 0;
  }
  // Covers declared types whose variable had no bound term and so was never matched above.
  for (const charMappingEntry *e : entries) {
    const PatternPolyType *declared = declaredOf(e);
    if (declared != nullptr && !fullyBound(declared, bindings)) return 0;
  }
  return 1;
}

namespace {

Atype *constructorById(uint32_t id, SymbolEnv *env) {
  atype *decl = EnvFindAtypeById(static_cast<int32_t>(id), env);
  if (decl == nullptr) FatalStrategyError("Logic type id %u is not declared", id);
  return AtypeNewConst(decl);
}

Atype *constructorByName(const char *name, SymbolEnv *env) {
  atype *decl = name != nullptr ? EnvLookupAtype(name, env) : nullptr;
  if (decl == nullptr) FatalStrategyError("Value type %s is not declared", name != nullptr ? name : "");
  return AtypeNewConst(decl);
}

// A bound head is built from its value alone, while any other head must name a type declared in
// the environment.
Atype *headOf(const LogicTypeRef &head, SymbolEnv *env) {
  if (head.kind == LOGIC_REF_BOUND) return AtypeNewBound(head.value);
  return constructorById(LogicTypeRefId(&head), env);
}

}  // namespace

// Converts recursively, and the caller owns the result. A null type is fatal at any depth.
Atype *getAtypeFromPolyType(const PolyType *type, SymbolEnv *env) {
  if (type == nullptr) FatalStrategyError("Not implemented in getAtypeFromPolyType()");
  switch (static_cast<PolyTypeTag>(type->tag)) {
    case POLY_TYPE_ARROW:
      return AtypeNewArrow(getAtypeFromPolyType(type->arrow.from, env),
                           getAtypeFromPolyType(type->arrow.to, env));
    case POLY_TYPE_APP: {
      Atype *result = headOf(type->head, env);
      // Arguments are applied one at a time from the left, so head F with arguments A and B
      // becomes App(App(F, A), B). With no arguments the bare head is returned.
      for (const PolyTypeListNode *n = type->args != nullptr ? type->args->head : nullptr;
           n != nullptr; n = n->next) {
        result = AtypeNewApp(result, getAtypeFromPolyType(n->type, env));
      }
      return result;
    }
    case POLY_TYPE_REF:
      return headOf(type->head, env);
  }
  FatalStrategyError("Not implemented in getAtypeFromPolyType()");
}

// Builds the Atype straight from the pattern and looks variables up in the bindings. Unlike
// checkRuleVarTypes, which returns 0, it treats an unbound type variable as fatal.
Atype *getAtypeFromPattern(const PatternPolyType *patternType, const charMapping *bindings,
                           SymbolEnv *env) {
  if (patternType == nullptr) FatalStrategyError("Not implemented in getAtypeFromPattern()");
  switch (static_cast<PatternPolyTypeKind>(patternType->kind)) {
    case PPT_VAR: {
      const MappingValue *v = charMappingFind(patternType->name, bindings);
      if (v == nullptr || v->tag != MAPPING_VALUE_POLY_TYPE || v->payload == nullptr) {
        FatalStrategyError("Pattern variable %s is not assigned a context value.",
                           patternType->name);
      }
      return getAtypeFromPolyType(static_cast<const PolyType *>(v->payload), env);
    }
    case PPT_INDEXED: {
      // The instantiated PolyType is only a temporary, owned here and freed after conversion.
      PolyType *made = instPatternPolyType(patternType, bindings, env);
      Atype *result = getAtypeFromPolyType(made, env);
      PolyTypeFree(made);
      return result;
    }
    case PPT_APP: {
      // A missing payload leaves the switch and ends in the fatal error below.
      if (patternType->app == nullptr) break;
      Atype *result = constructorByName(patternType->app->name, env);
      for (const PatternPolyTypeList *a = patternType->app->args; a != nullptr; a = a->next) {
        result = AtypeNewApp(result, getAtypeFromPattern(a->head, bindings, env));
      }
      return result;
    }
    case PPT_ARROW:
      if (patternType->arrow == nullptr) break;
      return AtypeNewArrow(getAtypeFromPattern(patternType->arrow->from, bindings, env),
                           getAtypeFromPattern(patternType->arrow->to, bindings, env));
    case PPT_CONST:
      return constructorByName(patternType->name, env);
    case PPT_UVAR:
      break;
  }
  FatalStrategyError("Not implemented in getAtypeFromPattern()");
}
