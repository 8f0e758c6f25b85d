// Rule application: the backtracking search, the final checks and the
// eight actions.
//
// The search copies the bindings at every candidate that matches, so a failed
// candidate leaves nothing behind (one that does not match is tried on the
// bindings themselves and undone, without a copy); bindings made by matching
// borrow the goal's terms, which is why the actions run on an owned deep
// copy: erasing an atom must not free a term a later action instantiates
// from. With a goal index, a group tries only the atoms the index names for
// its pattern under the bindings so far (the ones that can match, in list
// order), the first group starts after the candidates the index remembers as
// failing, and an absence check looks its proposition up there; without one,
// every atom is tried.
#include "strategy/rule_apply.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "assertions/assertion.h"
#include "assertions/binder.h"
#include "assertions/expr_val.h"
#include "assertions/inner_format.h"
#include "assertions/mapping.h"
#include "assertions/nameless.h"
#include "assertions/poly_type.h"
#include "assertions/prop.h"
#include "common/diag.h"
#include "common/settings.h"
#include "common/trace.h"
#include "compiler/logic_type.h"
#include "semantics/env.h"
#include "smt/entail.h"
#include "strategy/goal_index.h"
#include "strategy/match.h"
#include "strategy/rule_validate.h"
#include "strategy/strategy_lib.h"
#include "strategy/subst.h"
#include "strategy/unify.h"

namespace {

constexpr const char *kModule = "strategy/rule_apply";

enum AtomList : int32_t {
  SOURCE_PROPS = 0,
  SOURCE_SEPS = 1,
  TARGET_PROPS = 2,
  TARGET_SEPS = 3,
};

// The application matchStrategyLibRule is running; checkRule reads it.
struct Application {
  const StrategyLibRule *rule;
  Assertion *source;
  Assertion *target;
  StrategyGoalIndex *index;        // null: every atom of a list is tried
  bool memo;                       // the index remembers where the first group stops
  // The atoms the groups matched so far: AtomList and slot (with an index)
  // or position (without one); one per group at most.
  std::vector<std::pair<int32_t, size_t>> taken;
};

Application *g_current = nullptr;

bool TraceOn() { return TraceEnabled() && QuietOutput == 0; }

const char *RuleFileName(const StrategyLibRule *rule) {
  return rule->file != nullptr ? rule->file : "<unknown>";
}

int32_t ListOf(int32_t left, int32_t side) {
  if (left) return side == STRATEGY_LIB_SPATIAL ? SOURCE_SEPS : SOURCE_PROPS;
  return side == STRATEGY_LIB_SPATIAL ? TARGET_SEPS : TARGET_PROPS;
}

bool EntailmentChecksQuiet() { return !SmtEntailChecksObserved(); }

// Whether the action only erases or adds an atom (which the goal index can
// follow) rather than change binders or rewrite terms in place.
bool ErasesOrAdds(const StrategyLibAction *action) {
  switch (static_cast<StrategyLibActionKind>(action->kind)) {
    case STRATEGY_ACTION_LEFT_ERASE:
    case STRATEGY_ACTION_RIGHT_ERASE:
    case STRATEGY_ACTION_LEFT_ADD:
    case STRATEGY_ACTION_RIGHT_ADD:
      return true;
    case STRATEGY_ACTION_LEFT_EXIST_ADD:
    case STRATEGY_ACTION_RIGHT_EXIST_ADD:
    case STRATEGY_ACTION_INSTANTIATE:
    case STRATEGY_ACTION_SUBSTITUTE:
      return false;
  }
  FatalInternalError("ErasesOrAdds: unknown action kind %u", action->kind);
}

bool OnlyErasesAndAdds(const StrategyLibRule *rule) {
  for (const StrategyLibActionList *a = rule->actions; a != nullptr; a = a->next) {
    if (!ErasesOrAdds(a->action)) return false;
  }
  return true;
}

// Whether the actions change the facts of the source (left 1) or the target
// in place: erasing one of them, or rewriting terms under them.
bool EditsFacts(const StrategyLibRule *rule, const StrategyPositionMap *positions, int32_t left) {
  for (const StrategyLibActionList *a = rule->actions; a != nullptr; a = a->next) {
    const StrategyLibAction *action = a->action;
    switch (static_cast<StrategyLibActionKind>(action->kind)) {
      case STRATEGY_ACTION_LEFT_ERASE:
      case STRATEGY_ACTION_RIGHT_ERASE: {
        const int32_t erases = action->kind == STRATEGY_ACTION_LEFT_ERASE ? 1 : 0;
        const StrategyPositionEntry *entry =
            StrategyPositionMapFind(positions, erases, action->position);
        if (erases == left && entry != nullptr && entry->side == STRATEGY_LIB_PURE) return true;
        break;
      }
      case STRATEGY_ACTION_SUBSTITUTE:
        return true;
      case STRATEGY_ACTION_INSTANTIATE:
        if (!left) return true;
        break;
      case STRATEGY_ACTION_LEFT_ADD:
      case STRATEGY_ACTION_RIGHT_ADD:
      case STRATEGY_ACTION_LEFT_EXIST_ADD:
      case STRATEGY_ACTION_RIGHT_EXIST_ADD:
        break;
    }
  }
  return false;
}

// Makes side's facts its own (a copy of those it shared) and points the
// matched atoms of the positions at their copies, found at the same places.
void OwnFactsKeepingMatches(Assertion *side, int32_t left, StrategyPositionMap *positions) {
  std::vector<std::pair<StrategyPositionEntry *, size_t>> places;
  for (size_t i = 0; i < vec_length(&positions->entries); i++) {
    auto *e = static_cast<StrategyPositionEntry *>(vec_at(&positions->entries, i));
    if (e->left != left || e->side != STRATEGY_LIB_PURE) continue;
    size_t place = 0;
    const PropList *p = side->prop_list;
    for (; p != nullptr && p->prop != e->atom; p = p->next) place++;
    ORVO_CHECK_AT(kModule, p != nullptr);
    places.emplace_back(e, place);
  }
  AssertionOwnFacts(side);
  for (auto &[e, place] : places) {
    const PropList *p = side->prop_list;
    for (size_t k = 0; k < place; k++) p = p->next;
    e->atom = p->prop;
  }
}

bool Taken(const Application *app, int32_t list, size_t k) {
  for (const auto &t : app->taken) {
    if (t.first == list && t.second == k) return true;
  }
  return false;
}

// Runs match on the bindings themselves and takes back whatever it bound:
// matching only adds entries (newest first) and appends type pairs, so
// removing the entries newer than before and the pairs past the old tail
// leaves the bindings as they were. The search uses it to skip copying the
// bindings for a candidate that does not match; the outcome depends only on
// the bound names and pairs, which the copy holds alike.
template <typename Match>
bool MatchesWithoutCopy(charMapping *bindings, Match match) {
  charMappingEntry *newest = bindings->newest;
  charMappingTypePair **tail = &bindings->type_pairs;
  while (*tail != nullptr) tail = &(*tail)->next;
  bool matched = match(bindings);
  while (bindings->newest != newest) charMappingRemove(bindings->newest->key, bindings);
  if (*tail != nullptr) {
    charMapping *added = charMappingNew(0);  // frees the appended pairs
    added->type_pairs = *tail;
    *tail = nullptr;
    charMappingFree(added);
  }
  return matched;
}

struct BindingsDeleter {
  void operator()(charMapping *m) const { charMappingFree(m); }
};

// ---- Final checks -------------------------------------------------------------

bool SourceHasProp(const Assertion *source, const Prop *prop) {
  for (const PropList *p = source->prop_list; p != nullptr; p = p->next) {
    if (PropositionCheckEqual(p->prop, prop)) return true;
  }
  return false;
}

bool IsStringLiteral(const ExprVal *t) { return t != nullptr && t->tag == EXPR_VAL_STRING_LIT; }

bool SameText(const char *a, const char *b) {
  if (a == nullptr || b == nullptr) return a == b;
  return strcmp(a, b) == 0;
}

// infer(P): a comparison of two string literals is decided by their texts;
// anything else must be proved from the source's propositions.
bool InferHolds(const Prop *prop, const Assertion *source, SymbolEnv *env) {
  if (prop->tag == PROP_KIND_COMPARE &&
      (prop->compare.op == PROP_EQ || prop->compare.op == PROP_NEQ) &&
      IsStringLiteral(prop->compare.left) && IsStringLiteral(prop->compare.right)) {
    bool same = SameText(prop->compare.left->string_text, prop->compare.right->string_text);
    return prop->compare.op == PROP_EQ ? same : !same;
  }
  PropList target{const_cast<Prop *>(prop), nullptr};
  PropEntailResult *result = PropEntail(source->prop_list, &target, env);
  bool proved = result != nullptr && result->status == 1;
  PropEntailResultFree(result);
  return proved;
}

bool CheckHolds(const StrategyLibCheck *check, const charMapping *bindings,
                const Assertion *source, StrategyGoalIndex *index, SymbolEnv *env) {
  switch (static_cast<StrategyLibCheckKind>(check->kind)) {
    case STRATEGY_CHECK_ABSENSE: {
      Prop *prop = instPatternProp(check->prop, bindings, env);
      bool absent = index != nullptr ? !StrategyGoalIndexSourceHasProp(index, prop)
                                     : !SourceHasProp(source, prop);
      PropFree(prop);
      return absent;
    }
    case STRATEGY_CHECK_INFER: {
      Prop *prop = instPatternProp(check->prop, bindings, env);
      bool holds = InferHolds(prop, source, env);
      PropFree(prop);
      return holds;
    }
  }
  FatalSymexecError("Not implemented in checkRule()");
}

// The id of a free, argument-free logic variable reference, else -1.
int64_t BareVarId(const ExprVal *t) {
  if (t == nullptr || t->tag != EXPR_VAL_APP || t->app.ref.kind != LOGIC_REF_FREE) return -1;
  if (!ExprValListIsEmpty(t->app.args)) return -1;
  return static_cast<int64_t>(LogicVarRefId(&t->app.ref));
}

const ExprVal *BoundTerm(const charMapping *bindings, const char *name) {
  const MappingValue *v = charMappingFind(name, bindings);
  if (v == nullptr || v->tag != MAPPING_VALUE_EXPR_VAL) return nullptr;
  return static_cast<const ExprVal *>(v->payload);
}

bool InGroup(BinderGroup *group, int32_t id) { return BinderGroupFindById(group, id) != nullptr; }

// The exist_add action of the name among the actions before `until`: its
// kind, or -1 when none introduced it.
int32_t IntroducedBefore(const StrategyLibActionList *actions, const StrategyLibActionList *until,
                         const char *name) {
  int32_t kind = -1;
  for (const StrategyLibActionList *a = actions; a != nullptr && a != until; a = a->next) {
    const StrategyLibAction *action = a->action;
    if (action->kind != STRATEGY_ACTION_LEFT_EXIST_ADD &&
        action->kind != STRATEGY_ACTION_RIGHT_EXIST_ADD) {
      continue;
    }
    if (action->decl != nullptr && SameText(action->decl->name, name)) {
      kind = static_cast<int32_t>(action->kind);
    }
  }
  return kind;
}

// An instantiation of a restricted target existential c may only use terms
// that mention no target existential outside scopeVars, nor c itself.
bool ScopeVarsAllow(const StrategyLibRule *rule, const charMapping *bindings,
                    BinderGroup *scopeVars, Assertion *target) {
  if (rule->actions == nullptr || BinderGroupSize(scopeVars) == 0) return true;
  for (const StrategyLibActionList *a = rule->actions; a != nullptr; a = a->next) {
    const StrategyLibAction *action = a->action;
    if (action->kind != STRATEGY_ACTION_INSTANTIATE) continue;
    if (IntroducedBefore(rule->actions, a, action->pair.name) >= 0) continue;
    int64_t c = BareVarId(BoundTerm(bindings, action->pair.name));
    if (c < 0 || !InGroup(scopeVars, static_cast<int32_t>(c))) continue;
    charMapping *vars = collectPatternExprVarKinds(action->pair.expr);
    bool allowed = true;
    for (const charMappingEntry *e = vars->newest; e != nullptr && allowed; e = e->older) {
      if (e->value == nullptr ||
          reinterpret_cast<intptr_t>(e->value->payload) != RULE_VAR_EXPRESSION) {
        continue;
      }
      int32_t introduced = IntroducedBefore(rule->actions, a, e->key);
      if (introduced == STRATEGY_ACTION_RIGHT_EXIST_ADD) {
        allowed = false;
        break;
      }
      if (introduced == STRATEGY_ACTION_LEFT_EXIST_ADD) continue;
      const ExprVal *value = BoundTerm(bindings, e->key);
      if (value == nullptr) continue;
      for (size_t i = 0; i < BinderGroupSize(&target->exist_list); i++) {
        int32_t t = BinderGroupAt(&target->exist_list, i)->id;
        if (t != c && InGroup(scopeVars, t)) continue;
        if (exprValMentionsVar(value, t)) {
          allowed = false;
          break;
        }
      }
    }
    charMappingFree(vars);
    if (!allowed) return false;
  }
  return true;
}

// substitute(x -> e) puts e for x in every atom of both sides, which is
// sound only where the goal's source proves x == e: the equality is checked
// as an infer check is, on the goal the rule matched.
bool SubstitutionsHold(const StrategyLibRule *rule, const charMapping *bindings, SymbolEnv *env) {
  for (const StrategyLibActionList *a = rule->actions; a != nullptr; a = a->next) {
    if (a->action->kind != STRATEGY_ACTION_SUBSTITUTE) continue;
    StrategyLibCheck equality{STRATEGY_CHECK_INFER, StrategyLibSubstituteEquality(a->action)};
    bool holds = CheckHolds(&equality, bindings, g_current->source, g_current->index, env);
    finiPatternProp(equality.prop);
    if (!holds) return false;
  }
  return true;
}

bool FinalChecks(charMapping *bindings, BinderGroup *scopeVars, SymbolEnv *env) {
  const StrategyLibRule *rule = g_current->rule;
  if (!checkRuleVarTypes(bindings, rule->varTypes, env)) return false;
  bool checksHold = true;
  for (const StrategyLibCheckList *c = rule->checks; c != nullptr; c = c->next) {
    if (!CheckHolds(c->check, bindings, g_current->source, g_current->index, env)) {
      checksHold = false;
    }
  }
  if (!checksHold || !SubstitutionsHold(rule, bindings, env)) return false;
  return ScopeVarsAllow(rule, bindings, scopeVars, g_current->target);
}

// ---- Actions -----------------------------------------------------------------

// The hint the errors of instantiate and substitute end with.
void HintAssignedContext(const ExprVal *binding, SymbolEnv *env) {
  char *text = binding != nullptr ? ExprValToStrInner(binding, env) : nullptr;
  AddErrorHint("The assigned context is %s\n", text != nullptr ? text : "");
  free(text);
}

[[noreturn]] void NonAtomic(const char *name, const ExprVal *binding, SymbolEnv *env) {
  HintAssignedContext(binding, env);
  FatalSymexecError("Pattern variable %s is assigned a non-atomic value.", name);
}

// The id the action's variable is bound to; it must be a plain variable.
int32_t AtomicBinding(const char *name, const charMapping *bindings, SymbolEnv *env) {
  const ExprVal *binding = BoundTerm(bindings, name);
  int64_t id = BareVarId(binding);
  if (id < 0) NonAtomic(name, binding, env);
  return static_cast<int32_t>(id);
}

void Erase(const StrategyPositionMap *positions, int32_t left, int32_t position, Assertion *side,
           StrategyGoalIndex *index) {
  const StrategyPositionEntry *entry = StrategyPositionMapFind(positions, left, position);
  ORVO_CHECK_AT(kModule, entry != nullptr);
  if (entry->side == STRATEGY_LIB_SPATIAL) {
    SepList *node = side->sep_list;
    while (node != nullptr && node->sep != entry->atom) node = node->next;
    ORVO_CHECK_AT(kModule, node != nullptr);
    if (index != nullptr) {
      StrategyGoalIndexAtomErased(index, left, entry->side, entry->slot, entry->atom);
    }
    side->sep_list = SepListRemove(node, side->sep_list);  // unlinks, then frees
    return;
  }
  PropList *node = side->prop_list;
  while (node != nullptr && node->prop != entry->atom) node = node->next;
  ORVO_CHECK_AT(kModule, node != nullptr);
  if (index != nullptr) {
    StrategyGoalIndexAtomErased(index, left, entry->side, entry->slot, entry->atom);
  }
  side->prop_list = PropListUnlink(node, side->prop_list);
  PropFree(node->prop);
  free(node);
}

void Add(const StrategyLibPattern *pattern, const charMapping *bindings, Assertion *side,
         int32_t left, StrategyGoalIndex *index, SymbolEnv *env) {
  switch (static_cast<StrategyLibSide>(pattern->side)) {
    case STRATEGY_LIB_SPATIAL:
      side->sep_list = SepListPrepend(instPatternSep(pattern->sep, bindings, env), side->sep_list);
      if (index != nullptr) {
        StrategyGoalIndexAtomAdded(index, left, pattern->side, side->sep_list->sep);
      }
      return;
    case STRATEGY_LIB_PURE:
      side->prop_list =
          PropListPrepend(instPatternProp(pattern->prop, bindings, env), side->prop_list);
      if (index != nullptr) {
        StrategyGoalIndexAtomAdded(index, left, pattern->side, side->prop_list->prop);
      }
      return;
  }
  FatalInternalError("matchStrategyLibRule: unknown pattern side %d", pattern->side);
}

// A fresh existential named after decl, typed from its declared type (Z when
// none) and bound to decl's name; returns its declaration in side.
BinderDecl *ExistAdd(const PatternVarDecl *decl, charMapping *bindings, Assertion *side,
                     SymbolEnv *env) {
  Atype *type = nullptr;
  if (decl->type != nullptr) {
    type = getAtypeFromPattern(decl->type, bindings, env);
  } else {
    atype *z = EnvFindAtypeById(kAtypeIdZ, env);
    ORVO_CHECK_AT(kModule, z != nullptr);
    type = AtypeNewConst(z);
  }
  LogicVar *var = EnvNewLogicVar(LOGIC_GEN_EXISTS, decl->name, env);
  LogicVarTypeSet(var, nullptr, type);
  BinderDecl *declared = AssertionDeclareExistVar(side, var->id, env);
  charMappingInsert(decl->name, mappingValueOfExprVal(ExprValNewVar(var->id), 1), bindings);
  return declared;
}

// v substituted for id inside the value of every entry but id's own.
void SubstInMapping(intMapping *existMapping, int32_t id, const ExprVal *value) {
  for (intMappingEntry *e = existMapping->newest; e != nullptr; e = e->older) {
    if (static_cast<int32_t>(e->id) == id) continue;
    if (e->value == nullptr || e->value->tag != MAPPING_VALUE_EXPR_VAL) continue;
    ExprVal *payload = static_cast<ExprVal *>(e->value->payload);
    substExprVal(&payload, id, value);
    e->value->payload = payload;
  }
}

void Instantiate(const StrategyLibAction *action, const charMapping *bindings, Assertion *target,
                 intMapping *existMapping, SymbolEnv *env) {
  const char *name = action->pair.name;
  const ExprVal *binding = BoundTerm(bindings, name);
  int64_t id = BareVarId(binding);
  if (id < 0) NonAtomic(name, binding, env);
  int32_t d = static_cast<int32_t>(id);
  if (!intMappingContains(static_cast<uint32_t>(d), existMapping)) {
    HintAssignedContext(binding, env);
    FatalSymexecError(
        "Pattern variable %s is assigned to a non-existential variable.\n Suggest using "
        "``exists`` annotation in strategies.\n",
        name);
  }
  // The target was solved with the first value; the mapping, which fills a
  // callee's With variables, must keep it.
  if (intMappingFind(static_cast<uint32_t>(d), existMapping) != nullptr) {
    HintAssignedContext(binding, env);
    FatalSymexecError("Pattern variable %s is assigned to an existential variable that already "
                      "has a value.",
                      name);
  }
  ExprVal *value = instPatternExpr(action->pair.expr, bindings, env);
  AsrtSubstFreeVar(target, d, value);
  SubstInMapping(existMapping, d, value);
  intMappingInsert(static_cast<uint32_t>(d), mappingValueOfExprVal(value, 1), existMapping);
}

void Substitute(const StrategyLibAction *action, const charMapping *bindings, Assertion *source,
                Assertion *target, BinderGroup *leftAdded, intMapping *existMapping,
                SymbolEnv *env) {
  int32_t d = AtomicBinding(action->pair.name, bindings, env);
  ExprVal *value = instPatternExpr(action->pair.expr, bindings, env);
  for (Assertion *side : {source, target}) {
    for (PropList *p = side->prop_list; p != nullptr; p = p->next) substProp(p->prop, d, value);
    substSep(side->sep_list, d, value);
  }
  SubstInMapping(existMapping, d, value);
  ExprValFree(value);
  BinderGroupRemoveById(&source->exist_list, d);
  BinderGroupRemoveById(leftAdded, d);
}

// index (may be null) hears of every atom erased or added.
void PerformAction(const StrategyLibAction *action, charMapping *bindings,
                   const StrategyPositionMap *positions, Assertion *source, Assertion *target,
                   BinderGroup *leftAdded, intMapping *existMapping, StrategyGoalIndex *index,
                   SymbolEnv *env) {
  switch (static_cast<StrategyLibActionKind>(action->kind)) {
    case STRATEGY_ACTION_LEFT_ERASE:
      Erase(positions, 1, action->position, source, index);
      return;
    case STRATEGY_ACTION_RIGHT_ERASE:
      Erase(positions, 0, action->position, target, index);
      return;
    case STRATEGY_ACTION_LEFT_ADD:
      Add(action->pattern, bindings, source, 1, index, env);
      return;
    case STRATEGY_ACTION_RIGHT_ADD:
      Add(action->pattern, bindings, target, 0, index, env);
      return;
    case STRATEGY_ACTION_LEFT_EXIST_ADD: {
      BinderDecl *declared = ExistAdd(action->decl, bindings, source, env);
      BinderGroupAddCopy(leftAdded, declared);
      return;
    }
    case STRATEGY_ACTION_RIGHT_EXIST_ADD: {
      BinderDecl *declared = ExistAdd(action->decl, bindings, target, env);
      intMappingInsert(static_cast<uint32_t>(declared->id), nullptr, existMapping);
      return;
    }
    case STRATEGY_ACTION_INSTANTIATE:
      Instantiate(action, bindings, target, existMapping, env);
      return;
    case STRATEGY_ACTION_SUBSTITUTE:
      Substitute(action, bindings, source, target, leftAdded, existMapping, env);
      return;
  }
  FatalSymexecError("Not implemented in matchStrategyLibRule()");
}

void TraceApplication(const StrategyLibRule *rule) {
  if (!TraceOn()) return;
  const char *file = RuleFileName(rule);
  if (strategyTraceNamesNewFile(file)) TraceHeading(5, "Strategy file `%s`", file);
  TraceLine("Applying rule (%s, %d)", file, rule->id);
}

// Clears the current application on every way out, exceptions included.
struct CurrentApplication {
  explicit CurrentApplication(Application *app) { g_current = app; }
  ~CurrentApplication() { g_current = nullptr; }
  CurrentApplication(const CurrentApplication &) = delete;
  CurrentApplication &operator=(const CurrentApplication &) = delete;
};

}  // namespace

void StrategyPositionMapInit(StrategyPositionMap *map) {
  vec_init(&map->entries, sizeof(StrategyPositionEntry));
}

void StrategyPositionMapFree(StrategyPositionMap *map) { vec_free(&map->entries); }

void StrategyPositionMapSet(StrategyPositionMap *map, int32_t left, int32_t position, int32_t side,
                            void *atom, int32_t slot) {
  for (size_t i = 0; i < vec_length(&map->entries); i++) {
    auto *e = static_cast<StrategyPositionEntry *>(vec_at(&map->entries, i));
    if (e->left == left && e->position == position) {
      e->side = side;
      e->atom = atom;
      e->slot = slot;
      return;
    }
  }
  StrategyPositionEntry entry{position, left, side, atom, slot};
  vec_push(&map->entries, &entry);
}

const StrategyPositionEntry *StrategyPositionMapFind(const StrategyPositionMap *map,
                                                     int32_t left, int32_t position) {
  Vec *entries = const_cast<Vec *>(&map->entries);
  for (size_t i = 0; i < vec_length(entries); i++) {
    auto *e = static_cast<const StrategyPositionEntry *>(vec_at(entries, i));
    if (e->left == left && e->position == position) return e;
  }
  return nullptr;
}

int32_t checkRule(const StrategyLibPatternGroup *groups, charMapping **bindingsRef,
                  intMapping *existMapping, BinderGroup *scopeVars,
                  StrategyPositionMap *positionMap, SymbolEnv *env) {
  ORVO_CHECK_AT(kModule, g_current != nullptr);
  if (groups == nullptr) return FinalChecks(*bindingsRef, scopeVars, env) ? 1 : 0;
  const StrategyLibPatternGroup *g = groups;
  if (g->patterns == nullptr) return 0;
  Assertion *side = g->left ? g_current->source : g_current->target;
  const charMapping *varTypes = g_current->rule->varTypes;
  int32_t altNumber = 0;
  for (const StrategyLibPatternList *alt = g->patterns; alt != nullptr;
       alt = alt->next, altNumber++) {
    const StrategyLibPattern *pattern = alt->pattern;
    const int32_t list = ListOf(g->left, pattern->side);
    // Each candidate: match on a copy, then search the remaining groups.
    auto tryAtom = [&](size_t k, void *atom, bool matched, charMapping *copy) -> bool {
      if (matched) {
        StrategyPositionMapSet(positionMap, g->left, g->position, pattern->side, atom,
                               static_cast<int32_t>(k));
        g_current->taken.emplace_back(list, k);
        if (checkRule(g->next, &copy, existMapping, scopeVars, positionMap, env)) {
          charMappingFree(*bindingsRef);
          *bindingsRef = copy;
          return true;
        }
        g_current->taken.pop_back();
      }
      charMappingFree(copy);
      return false;
    };
    auto trySep = [&](size_t k, Sep *sep) -> bool {
      if (Taken(g_current, list, k)) return false;
      if (!MatchesWithoutCopy(*bindingsRef, [&](charMapping *b) {
            return matchSeparation(sep, pattern->sep, b, existMapping, varTypes, env) != 0;
          })) {
        return false;
      }
      charMapping *copy = charMappingCopy(*bindingsRef);
      bool matched = matchSeparation(sep, pattern->sep, copy, existMapping, varTypes, env) != 0;
      return tryAtom(k, sep, matched, copy);
    };
    auto tryProp = [&](size_t k, Prop *prop) -> bool {
      if (Taken(g_current, list, k)) return false;
      if (!MatchesWithoutCopy(*bindingsRef, [&](charMapping *b) {
            return matchProposition(prop, pattern->prop, b, existMapping, env) != 0;
          })) {
        return false;
      }
      charMapping *copy = charMappingCopy(*bindingsRef);
      bool matched = matchProposition(prop, pattern->prop, copy, existMapping, env) != 0;
      return tryAtom(k, prop, matched, copy);
    };
    const bool spatial = pattern->side == STRATEGY_LIB_SPATIAL;
    StrategyGoalIndex *index = g_current->index;
    if (index != nullptr) {
      // Only the atoms the pattern could match, in list order; the first
      // group skips the candidates its earlier tries found failing.
      const StrategyGoalCandidates chain =
          StrategyGoalIndexCandidates(index, g->left, pattern, *bindingsRef);
      const StrategyLibRule *rule = g_current->rule;
      const bool first = g_current->memo && g == rule->groups;
      int32_t c = first ? StrategyGoalIndexRuleResume(index, rule, altNumber, pattern->side, chain)
                        : chain.first;
      for (; c >= 0; c = chain.next[c]) {
        const size_t k = static_cast<size_t>(c);
        void *atom = StrategyGoalIndexAtom(index, g->left, pattern->side, k);
        if (spatial ? trySep(k, static_cast<Sep *>(atom)) : tryProp(k, static_cast<Prop *>(atom))) {
          if (first) StrategyGoalIndexRuleStopped(index, rule, altNumber, c);
          return 1;
        }
      }
      if (first) StrategyGoalIndexRuleStopped(index, rule, altNumber, -1);
      continue;
    }
    size_t k = 0;
    if (spatial) {
      for (SepList *s = side->sep_list; s != nullptr; s = s->next, k++) {
        if (trySep(k, s->sep)) return 1;
      }
    } else {
      for (PropList *p = side->prop_list; p != nullptr; p = p->next, k++) {
        if (tryProp(k, p->prop)) return 1;
      }
    }
  }
  return 0;
}

int32_t matchStrategyLibRule(const StrategyLibRule *rule, Assertion *source, Assertion *target,
                             BinderGroup *leftAdded, BinderGroup *scopeVars,
                             intMapping *existMapping, SymbolEnv *env) {
  return matchStrategyLibRuleIndexed(rule, source, target, leftAdded, scopeVars, existMapping,
                                     env, nullptr);
}

int32_t matchStrategyLibRuleIndexed(const StrategyLibRule *rule, Assertion *source,
                                    Assertion *target, BinderGroup *leftAdded,
                                    BinderGroup *scopeVars, intMapping *existMapping,
                                    SymbolEnv *env, StrategyGoalIndex *index) {
  if (rule == nullptr) return 0;
  ORVO_CHECK_AT(kModule, g_current == nullptr);  // not reentrant
  if (index != nullptr && !StrategyGoalIndexIsFor(index, source, target)) {
    StrategyGoalIndexBuild(index, source, target);
  }
  const StrategyGoalMemo memo = index != nullptr
                                    ? StrategyGoalIndexRuleBegin(index, rule, EntailmentChecksQuiet)
                                    : STRATEGY_GOAL_MEMO_OFF;
  if (memo == STRATEGY_GOAL_MEMO_FAILS) return 0;
  Application app{rule, source, target, index, memo == STRATEGY_GOAL_MEMO_ON, {}};
  charMapping *bindings = charMappingNew(0);
  StrategyPositionMap positions;
  StrategyPositionMapInit(&positions);
  int32_t matched = 0;
  {
    CurrentApplication current(&app);
    matched = checkRule(rule->groups, &bindings, existMapping, scopeVars, &positions, env);
  }
  if (!matched) {
    if (app.memo) StrategyGoalIndexRuleFailed(index, rule);
    charMappingFree(bindings);
    StrategyPositionMapFree(&positions);
    return 0;
  }
  // A side may share its facts with another holder (the state it was copied
  // from): the first rule that edits them makes them the side's own, so a
  // solve that only reads them copies none.
  bool copied = false;
  for (int32_t left : {1, 0}) {
    Assertion *side = left ? source : target;
    if (!EditsFacts(rule, &positions, left) || PropListIsOwn(side->prop_list)) continue;
    OwnFactsKeepingMatches(side, left, &positions);
    copied = true;
  }
  // The index follows erased and added atoms; other actions rewrite the
  // goal, and a copy replaces the atoms it names: it then no longer
  // describes the goal.
  StrategyGoalIndex *follower = index;
  if (index != nullptr && (copied || !OnlyErasesAndAdds(rule))) {
    StrategyGoalIndexClear(index);
    follower = nullptr;
  }
  charMapping *owned = charMappingDeepCopy(bindings);
  charMappingFree(bindings);
  TraceApplication(rule);
  for (const StrategyLibActionList *a = rule->actions; a != nullptr; a = a->next) {
    PerformAction(a->action, owned, &positions, source, target, leftAdded, existMapping, follower,
                  env);
  }
  charMappingFree(owned);
  StrategyPositionMapFree(&positions);
  return 1;
}
