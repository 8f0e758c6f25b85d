// Rule application: one compiled rule tried on the solver's goal
// source |-- target.
//
// A depth-first search assigns distinct atoms of the goal to the rule's
// groups (a left group searches the source, a right one the target); the
// side conditions then run on the successful bindings, and only then do the
// actions change source, target, leftAdded and the exist mapping in place.
// A rule that does not apply changes nothing.
//
// The position map has one entry per side and position: a left group and a
// right group may share a position, and left_erase(n) / right_erase(n) take
// the atom of their own side.
#pragma once

#include <cstdint>

#include "common/vec.h"

struct Assertion;
struct BinderGroup;
struct StrategyGoalIndex;
struct StrategyLibPatternGroup;
struct StrategyLibRule;
struct SymbolEnv;
struct charMapping;
struct intMapping;

// The atom one group matched, by identity.
struct StrategyPositionEntry {
  int32_t position;
  int32_t left;  // 1 an atom of the source, 0 of the target
  int32_t side;  // StrategyLibSide: the Prop list or the Sep list
  void *atom;    // Prop or Sep, borrowed
  int32_t slot;  // its slot in the goal index, or its place in its list without one
};

// A Vec of StrategyPositionEntry; recording a (side, position) again
// replaces its atom.
struct StrategyPositionMap {
  Vec entries;
};

void StrategyPositionMapInit(StrategyPositionMap *map);
void StrategyPositionMapFree(StrategyPositionMap *map);
void StrategyPositionMapSet(StrategyPositionMap *map, int32_t left, int32_t position, int32_t side,
                            void *atom, int32_t slot);
// Null when the side has no atom at that position.
const StrategyPositionEntry *StrategyPositionMapFind(const StrategyPositionMap *map,
                                                     int32_t left, int32_t position);

// Applies rule to source |-- target: 1 when it applied (its actions were
// performed, changing source, target, leftAdded and existMapping in place),
// 0 when it does not match (nothing changed). scopeVars may be null.
int32_t matchStrategyLibRule(const StrategyLibRule *rule, Assertion *source, Assertion *target,
                             BinderGroup *leftAdded, BinderGroup *scopeVars,
                             intMapping *existMapping, SymbolEnv *env);
// The same with an index of the goal (null: none), built for source |--
// target here unless it already is. The search then tries only the atoms
// the index names for each group: the same candidates that can match, in
// the same order, so the outcome is the same; tries the index remembers as
// failing are skipped. The index hears of every atom the actions erase and
// add, and is cleared when they change the goal otherwise.
int32_t matchStrategyLibRuleIndexed(const StrategyLibRule *rule, Assertion *source,
                                    Assertion *target, BinderGroup *leftAdded,
                                    BinderGroup *scopeVars, intMapping *existMapping,
                                    SymbolEnv *env, StrategyGoalIndex *index);

// The search over groups and the final checks, within the application that
// matchStrategyLibRule is running (its rule, source, target and used flags);
// called outside one it stops with an internal check failure. 1 when the
// groups match distinct unused atoms and the final checks pass; the
// bindings behind bindingsRef are then replaced by the successful ones.
int32_t checkRule(const StrategyLibPatternGroup *groups, charMapping **bindingsRef,
                  intMapping *existMapping, BinderGroup *scopeVars,
                  StrategyPositionMap *positionMap, SymbolEnv *env);

