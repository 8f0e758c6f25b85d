// Builds compiled strategy rules by hand for the tests of the layers that
// read them (validation, type inference), in the order of a rule text.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "assertions/mapping.h"
#include "strategy/pattern.h"
#include "strategy/strategy_lib.h"

// Short helpers turn C strings and pattern nodes into the parts of a rule, and RuleBuilder strings
// those parts into the linked lists that newStrategyLibRule takes. Names go through S, which makes
// a heap copy, so a test can pass string literals. The builder's steps only collect pointers in
// vectors, and Build links them at the end. Build passes on the collected nodes and the type map
// themselves, so a second Build on one builder would share them with the first rule.
inline char *S(const char *text) { return strdup(text); }
inline PatternExpr *PV(const char *name) { return PatternExprPatternVar(S(name)); }
inline PatternStoreCType *StoreVar(const char *name, int32_t bare) { return PatternStoreCTypeVar(S(name), bare); }
// The type indexed by a store type variable: ValueOf("ty") reads (front_end_type_value ty) in
// debug text.
inline PatternPolyType *ValueOf(const char *storeVar) {
  return PatternPolyTypeIndexed(S("front_end_type_value"), StoreVar(storeVar, 0));
}
// Named apart from the types Sep and Prop, which a function of their own name
// would hide from every header read after this one.
inline StrategyLibPattern *SepPat(PatternSep *sep) { return newStrategyLibSepPattern(sep); }
inline StrategyLibPattern *PropPat(PatternProp *prop) { return newStrategyLibPropPattern(prop); }
inline StrategyLibPattern *Eq(PatternExpr *a, PatternExpr *b) { return PropPat(PatternPropCompare(4, a, b)); }
inline StrategyLibPattern *DataAt(PatternExpr *p, PatternStoreCType *t, PatternExpr *v) {
  return SepPat(PatternSepDataAt(p, t, v));
}
inline StrategyLibPattern *Pred(const char *name, PatternExpr *arg) {
  return SepPat(PatternSepPred(S(name), nullptr, PatternExprListCons(arg, nullptr)));
}

// Builds a rule from its parts in text order.
struct RuleBuilder {
  std::vector<StrategyLibPatternGroup *> groups;
  std::vector<StrategyLibAction *> actions;
  std::vector<StrategyLibCheck *> checks;
  // Made together with the builder, so Build has a map to pass on even when no Type call came
  // first.
  charMapping *types = charMappingNew(1);

  // Conses from the last alternative to the first, so {A, B} ends up as A then B. The constructor
  // takes position before left, the reverse of this parameter order.
  RuleBuilder &Group(int32_t left, int32_t position, std::vector<StrategyLibPattern *> alts) {
    StrategyLibPatternList *list = nullptr;
    for (auto it = alts.rbegin(); it != alts.rend(); ++it) list = StrategyLibPatternListCons(*it, list);
    groups.push_back(newStrategyLibPatternGroup(list, nullptr, position, left));
    return *this;
  }
  // The order of the calls matters to tests that print the map newest first: after Type("p") and
  // Type("x"), x comes out on top.
  RuleBuilder &Type(const char *name, PatternPolyType *type) {
    charMappingInsert(name, mappingValueOfPatternPolyType(type, 1), types);
    return *this;
  }
  RuleBuilder &Action(StrategyLibAction *action) {
    actions.push_back(action);
    return *this;
  }
  RuleBuilder &Check(PatternProp *prop) {
    checks.push_back(newStrategyLibCheck(STRATEGY_CHECK_INFER, prop));
    return *this;
  }
  // Links each chain from its end so that it comes out in the order of the calls; a part that was
  // never added stays a null list.
  StrategyLibRule *Build(int32_t id) {
    StrategyLibPatternGroup *g = nullptr;
    // Groups are chained through their own next field, so this writes into the nodes. With groups
    // 0, 1 and 2, group 2 gets null, 1 gets 2, 0 gets 1, and g ends at group 0.
    for (auto it = groups.rbegin(); it != groups.rend(); ++it) {
      (*it)->next = g;
      g = *it;
    }
    // Unlike groups, actions and checks have no link of their own here and are wrapped in separate
    // list cells.
    StrategyLibActionList *a = nullptr;
    for (auto it = actions.rbegin(); it != actions.rend(); ++it) a = StrategyLibActionListCons(*it, a);
    StrategyLibCheckList *k = nullptr;
    for (auto it = checks.rbegin(); it != checks.rend(); ++it) k = StrategyLibCheckListCons(*it, k);
    return newStrategyLibRule(id, 0, S("r.strategies"), g, a, k, types);
  }
};

inline StrategyLibAction *Erase(int32_t left, int32_t position) {
  return newStrategyLibEraseAction(left ? STRATEGY_ACTION_LEFT_ERASE : STRATEGY_ACTION_RIGHT_ERASE,
                                   position);
}
inline StrategyLibAction *Instantiate(const char *name, PatternExpr *e) {
  return newStrategyLibPairAction(STRATEGY_ACTION_INSTANTIATE, S(name), e);
}
inline StrategyLibAction *Substitute(const char *name, PatternExpr *e) {
  return newStrategyLibPairAction(STRATEGY_ACTION_SUBSTITUTE, S(name), e);
}
// left_exist_add (left 1) or right_exist_add of an untyped name.
inline StrategyLibAction *ExistAdd(int32_t left, const char *name) {
  return newStrategyLibExistAddAction(
      left ? STRATEGY_ACTION_LEFT_EXIST_ADD : STRATEGY_ACTION_RIGHT_EXIST_ADD,
      PatternVarDeclNew(S(name), nullptr));
}

