// The strategy library: compiled rules in named scopes of 200 priority levels.
//
// The registry is one process-wide list of scopes in creation order; each
// scope owns 200 buckets (index = level), and a bucket keeps its rules in the
// order they were added, which is the order the solver tries them. A rule
// owns everything it holds except recordOrigin.
#pragma once

#include <cstdint>

#include "strategy/pattern.h"

struct charMapping;
struct RecordInfo;

constexpr int32_t kStrategyLibLevels = 200;

enum StrategyLibSide : int32_t {
  STRATEGY_LIB_PURE = 0,     // prop
  STRATEGY_LIB_SPATIAL = 1,  // sep
};

struct StrategyLibPattern {
  int32_t side;  // StrategyLibSide
  union {
    PatternProp *prop;
    PatternSep *sep;
  };
};

// Alternatives of one group, tried in list order.
struct StrategyLibPatternList {
  StrategyLibPattern *pattern;
  StrategyLibPatternList *next;
};

// One pattern line of a rule: its alternatives, "at" position and side.
struct StrategyLibPatternGroup {
  int32_t position;
  int32_t left;  // 1 matched against the source, 0 against the target
  StrategyLibPatternList *patterns;
  StrategyLibPatternGroup *next;
};

enum StrategyLibActionKind : uint32_t {
  STRATEGY_ACTION_LEFT_ERASE = 0,       // position
  STRATEGY_ACTION_RIGHT_ERASE = 1,      // position
  STRATEGY_ACTION_LEFT_ADD = 2,         // pattern
  STRATEGY_ACTION_RIGHT_ADD = 3,        // pattern
  STRATEGY_ACTION_LEFT_EXIST_ADD = 4,   // decl
  STRATEGY_ACTION_RIGHT_EXIST_ADD = 5,  // decl
  STRATEGY_ACTION_INSTANTIATE = 6,      // pair.name, pair.expr
  STRATEGY_ACTION_SUBSTITUTE = 7,       // pair.name, pair.expr
};

struct StrategyLibAction {
  uint32_t kind;  // StrategyLibActionKind
  union {
    int32_t position;
    StrategyLibPattern *pattern;
    PatternVarDecl *decl;
    struct {
      char *name;
      PatternExpr *expr;
    } pair;
  };
};

struct StrategyLibActionList {
  StrategyLibAction *action;
  StrategyLibActionList *next;
};

enum StrategyLibCheckKind : int32_t {
  STRATEGY_CHECK_ABSENSE = 0,
  STRATEGY_CHECK_INFER = 1,
};

struct StrategyLibCheck {
  int32_t kind;  // StrategyLibCheckKind
  PatternProp *prop;
};

struct StrategyLibCheckList {
  StrategyLibCheck *check;
  StrategyLibCheckList *next;
};

struct StrategyLibRule {
  int32_t groupCount;
  int32_t level;
  int32_t id;
  char *file;
  const RecordInfo *recordOrigin;  // not owned; set for generated record rules only
  StrategyLibPatternGroup *groups;
  StrategyLibActionList *actions;
  StrategyLibCheckList *checks;
  // Pattern-variable name -> pattern-type box (null payload: untyped); keys copied.
  charMapping *varTypes;
};

struct StrategyLibRuleNode {
  StrategyLibRule *rule;
  StrategyLibRuleNode *next;
};

// One bucket.
struct StrategyLibRuleList {
  StrategyLibRuleNode *head;
  StrategyLibRuleNode *tail;
};

struct StrategyLibNode {
  char *name;
  StrategyLibRuleList *buckets;  // kStrategyLibLevels of them
  StrategyLibNode *next;
};

// The scope registry, in creation order; null when empty.
extern StrategyLibNode *StrategyLibScopes;

// The buckets of the named scope. lookupOnly: a missing default scope ("core",
// "post", "Pcancel", "Tagcancel", "local") gives null, any other missing one
// stops with "Fail to find lib for scope:%s"; otherwise a missing scope is
// created at the end of the registry.
StrategyLibRuleList *getStrategyLibScope(const char *name, int32_t lookupOnly);
StrategyLibRuleList *newStrategyLibBuckets();
// Takes the rule; a level outside 0..199 stops with a hint and
// "Priority out of range in addStrategyLibRule()".
void addStrategyLibRule(StrategyLibRuleList *buckets, StrategyLibRule *rule);
void finiStrategyLibBuckets(StrategyLibRuleList *buckets);  // null is fine

// Takes all parts; recordOrigin null; groupCount counted.
StrategyLibRule *newStrategyLibRule(int32_t id, int32_t level, char *file,
                                    StrategyLibPatternGroup *groups, StrategyLibActionList *actions,
                                    StrategyLibCheckList *checks, charMapping *varTypes);
void finiStrategyLibRule(StrategyLibRule *rule);

StrategyLibPattern *newStrategyLibPropPattern(PatternProp *prop);
StrategyLibPattern *newStrategyLibSepPattern(PatternSep *sep);
StrategyLibPatternGroup *newStrategyLibPatternGroup(StrategyLibPatternList *patterns,
                                                    StrategyLibPatternGroup *next,
                                                    int32_t position, int32_t left);
StrategyLibAction *newStrategyLibEraseAction(uint32_t kind, int32_t position);  // kinds 0, 1
StrategyLibAction *newStrategyLibAddAction(uint32_t kind, StrategyLibPattern *pattern);  // 2, 3
StrategyLibAction *newStrategyLibExistAddAction(uint32_t kind, PatternVarDecl *decl);   // 4, 5
StrategyLibAction *newStrategyLibPairAction(uint32_t kind, char *name, PatternExpr *expr);  // 6, 7
StrategyLibCheck *newStrategyLibCheck(int32_t kind, PatternProp *prop);
StrategyLibPatternList *StrategyLibPatternListCons(StrategyLibPattern *pattern,
                                                   StrategyLibPatternList *list);
StrategyLibPatternList *StrategyLibPatternListConcat(StrategyLibPatternList *first,
                                                     StrategyLibPatternList *second);
StrategyLibActionList *StrategyLibActionListCons(StrategyLibAction *action,
                                                 StrategyLibActionList *list);
StrategyLibCheckList *StrategyLibCheckListCons(StrategyLibCheck *check, StrategyLibCheckList *list);

void finiStrategyLibPattern(StrategyLibPattern *pattern);
void finiStrategyLibPatternList(StrategyLibPatternList *list);
void finiStrategyLibPatternGroups(StrategyLibPatternGroup *groups);
void finiStrategyLibAction(StrategyLibAction *action);
void finiStrategyLibActionList(StrategyLibActionList *list);
void finiStrategyLibCheck(StrategyLibCheck *check);
void finiStrategyLibCheckList(StrategyLibCheckList *list);

// Frees every scope with its rules and empties the registry, as at start.
void freeStrategyLib();

// The equality "x == e" a substitute(x -> e) action rests on (new pattern):
// rule application checks it on the goal before any action runs, and the
// rule's soundness statement takes it as a hypothesis.
PatternProp *StrategyLibSubstituteEquality(const StrategyLibAction *action);

// The strategy traces (type inference and rule application alike) name a
// rule's file once, until a rule of another file is shown. True when file
// differs from the last file named, which it then becomes.
bool strategyTraceNamesNewFile(const char *file);
// Forgets the last strategy file named in the trace.
void resetStrategyTraceFile();
