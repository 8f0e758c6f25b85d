// The strategy library: scope registry, buckets and compiled-rule records.
#include "strategy/strategy_lib.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <string>

#include "common/settings.h"
#include "common/diag.h"
#include "assertions/mapping.h"
#include "assertions/prop.h"
#include "common/memory.h"
#include "common/trace.h"
#include "strategy/strategy_fatal.h"

// Keeps the registry of strategy scopes, a linked list in which each named scope owns an array of
// buckets, one queue of rules per priority level. Rules are assembled from the bottom up:
// patterns, actions and checks are put in lists, the lists go into a rule, and the rule is queued
// in the bucket of its level. The constructors store the pointers they are given without copying,
// so the finished tree owns its parts. Release follows the same tree downwards, with the tag in
// each record choosing which payload is freed.
StrategyLibNode *StrategyLibScopes = nullptr;

namespace {

// The last strategy file named in the trace.
bool g_traceFileNamed = false;
// Meaningful only while g_traceFileNamed is set. The separate flag is needed because a null file
// name is stored as the empty string, which would otherwise look like nothing named yet.
std::string g_traceFile;

bool LibTraceEnabled() { return TraceEnabled() && QuietOutput == 0; }

// Scopes that a lookup may miss without an error: getStrategyLibScope answers null for them when
// they have not been created.
bool IsDefaultScope(const char *name) {
  for (const char *scope : {"Pcancel", "core", "post", "Tagcancel", "local"}) {
    if (strcmp(name, scope) == 0) return true;
  }
  return false;
}

// Runs no constructor, so T must be plain data. Callers rely on the zeroing for null next
// pointers, unused payloads and a count that starts at 0.
template <typename T>
T *New() {
  T *node = static_cast<T *>(xmalloc(sizeof(T)));
  memset(static_cast<void *>(node), 0, sizeof(T));
  return node;
}

}  // namespace

// Finds a scope by name or, unless lookupOnly is set, creates it at the end of the list. The walk
// keeps the address of the link rather than the node, so after a miss it refers to the terminating
// null and one assignment appends, even to an empty registry. The registry keeps ownership of the
// returned buckets.
StrategyLibRuleList *getStrategyLibScope(const char *name, int32_t lookupOnly) {
  StrategyLibNode **link = &StrategyLibScopes;
  for (; *link != nullptr; link = &(*link)->next) {
    if (strcmp((*link)->name, name) == 0) return (*link)->buckets;
  }
  if (lookupOnly) {
    if (IsDefaultScope(name)) return nullptr;
    FatalDslSyntaxError("Fail to find lib for scope:%s", name);
  }
  StrategyLibNode *scope = New<StrategyLibNode>();
  scope->name = xstrdup(name);
  scope->buckets = newStrategyLibBuckets();
  if (LibTraceEnabled()) {
    // Tested before the new scope is linked in, so the very first scope prints only the second
    // message.
    if (StrategyLibScopes != nullptr) {
      printf("New scope:%s(%p)\n", name, static_cast<void *>(scope->buckets));
    }
    printf("Add new strategy scope: %s\n", name);
  }
  *link = scope;
  return scope->buckets;
}

StrategyLibRuleList *newStrategyLibBuckets() {
  StrategyLibRuleList *buckets =
      static_cast<StrategyLibRuleList *>(xmalloc(sizeof(StrategyLibRuleList) * kStrategyLibLevels));
  // The allocation is uninitialised; a null head and tail mark an empty bucket, which
  // addStrategyLibRule tests.
  for (int32_t i = 0; i < kStrategyLibLevels; ++i) buckets[i] = {nullptr, nullptr};
  return buckets;
}

// Appends at the tail, so rules of equal level stay in the order they were added. The node holds
// the rule itself, not a copy.
void addStrategyLibRule(StrategyLibRuleList *buckets, StrategyLibRule *rule) {
  // The grammar keeps the low 32 bits of a level, so a negative one is as
  // much out of range as one above the last bucket.
  if (rule->level < 0 || rule->level >= kStrategyLibLevels) {
    // The hint has to be added before the fatal call, which prints it and does not return.
    AddErrorHint("Error: priority: %d, filename:%s, id: %d\n", rule->level,
                 rule->file != nullptr ? rule->file : "(null)", rule->id);
    FatalStrategyError("Priority out of range in addStrategyLibRule()");
  }
  StrategyLibRuleNode *node = New<StrategyLibRuleNode>();
  node->rule = rule;
  StrategyLibRuleList *bucket = &buckets[rule->level];
  if (bucket->tail == nullptr) {
    bucket->head = node;
  } else {
    bucket->tail->next = node;
  }
  bucket->tail = node;
}

// Frees the rules along with the nodes, so a rule must not sit in two arrays that are both
// released this way.
void finiStrategyLibBuckets(StrategyLibRuleList *buckets) {
  if (buckets == nullptr) return;
  for (int32_t i = 0; i < kStrategyLibLevels; ++i) {
    for (StrategyLibRuleNode *node = buckets[i].head; node != nullptr;) {
      StrategyLibRuleNode *next = node->next;
      finiStrategyLibRule(node->rule);
      free(node);
      node = next;
    }
  }
  free(buckets);
}

// Takes over the file name, the lists and the type mapping, which finiStrategyLibRule later
// releases; the file name must therefore be heap memory. Three linked groups give a groupCount of
// 3, and a null list gives 0.
StrategyLibRule *newStrategyLibRule(int32_t id, int32_t level, char *file,
                                    StrategyLibPatternGroup *groups, StrategyLibActionList *actions,
                                    StrategyLibCheckList *checks, charMapping *varTypes) {
  StrategyLibRule *rule = New<StrategyLibRule>();
  for (const StrategyLibPatternGroup *g = groups; g != nullptr; g = g->next) ++rule->groupCount;
  rule->level = level;
  rule->id = id;
  rule->file = file;
  rule->groups = groups;
  rule->actions = actions;
  rule->checks = checks;
  rule->varTypes = varTypes;
  return rule;
}

void finiStrategyLibRule(StrategyLibRule *rule) {
  if (rule == nullptr) return;
  finiStrategyLibPatternGroups(rule->groups);
  finiStrategyLibActionList(rule->actions);
  finiStrategyLibCheckList(rule->checks);
  charMappingFree(rule->varTypes);
  free(rule->file);
  free(rule);
}

StrategyLibPattern *newStrategyLibPropPattern(PatternProp *prop) {
  StrategyLibPattern *p = New<StrategyLibPattern>();
  // The side must agree with the pointer that is set, because finiStrategyLibPattern picks the one
  // to free by it.
  p->side = STRATEGY_LIB_PURE;
  p->prop = prop;
  return p;
}

StrategyLibPattern *newStrategyLibSepPattern(PatternSep *sep) {
  StrategyLibPattern *p = New<StrategyLibPattern>();
  p->side = STRATEGY_LIB_SPATIAL;
  p->sep = sep;
  return p;
}

// Puts the new group in front of next, so passing the previous head each time yields a list with
// the newest group first.
StrategyLibPatternGroup *newStrategyLibPatternGroup(StrategyLibPatternList *patterns,
                                                    StrategyLibPatternGroup *next,
                                                    int32_t position, int32_t left) {
  StrategyLibPatternGroup *g = New<StrategyLibPatternGroup>();
  g->position = position;
  g->left = left;
  g->patterns = patterns;
  g->next = next;
  return g;
}

namespace {

// The kind is stored as given, so each caller must pass one that fits its payload:
// finiStrategyLibAction reads the payload by kind.
StrategyLibAction *NewAction(uint32_t kind) {
  StrategyLibAction *a = New<StrategyLibAction>();
  a->kind = kind;
  return a;
}

}  // namespace

StrategyLibAction *newStrategyLibEraseAction(uint32_t kind, int32_t position) {
  StrategyLibAction *a = NewAction(kind);
  a->position = position;
  return a;
}

StrategyLibAction *newStrategyLibAddAction(uint32_t kind, StrategyLibPattern *pattern) {
  StrategyLibAction *a = NewAction(kind);
  a->pattern = pattern;
  return a;
}

StrategyLibAction *newStrategyLibExistAddAction(uint32_t kind, PatternVarDecl *decl) {
  StrategyLibAction *a = NewAction(kind);
  a->decl = decl;
  return a;
}

// The name is released with free, so it must be a heap string handed over by the caller.
StrategyLibAction *newStrategyLibPairAction(uint32_t kind, char *name, PatternExpr *expr) {
  StrategyLibAction *a = NewAction(kind);
  a->pair.name = name;
  a->pair.expr = expr;
  return a;
}

StrategyLibCheck *newStrategyLibCheck(int32_t kind, PatternProp *prop) {
  StrategyLibCheck *c = New<StrategyLibCheck>();
  c->kind = kind;
  c->prop = prop;
  return c;
}

// Prepends in constant time; adding a and then b gives the order b, a.
StrategyLibPatternList *StrategyLibPatternListCons(StrategyLibPattern *pattern,
                                                   StrategyLibPatternList *list) {
  StrategyLibPatternList *node = New<StrategyLibPatternList>();
  node->pattern = pattern;
  node->next = list;
  return node;
}

// Relinks the nodes instead of copying them. Afterwards only the returned head may be released,
// since second is now reachable from it. Passing the same list twice would make a cycle.
StrategyLibPatternList *StrategyLibPatternListConcat(StrategyLibPatternList *first,
                                                     StrategyLibPatternList *second) {
  if (first == nullptr) return second;
  StrategyLibPatternList *last = first;
  while (last->next != nullptr) last = last->next;
  last->next = second;
  return first;
}

StrategyLibActionList *StrategyLibActionListCons(StrategyLibAction *action,
                                                 StrategyLibActionList *list) {
  StrategyLibActionList *node = New<StrategyLibActionList>();
  node->action = action;
  node->next = list;
  return node;
}

StrategyLibCheckList *StrategyLibCheckListCons(StrategyLibCheck *check, StrategyLibCheckList *list) {
  StrategyLibCheckList *node = New<StrategyLibCheckList>();
  node->check = check;
  node->next = list;
  return node;
}

void finiStrategyLibPattern(StrategyLibPattern *pattern) {
  if (pattern == nullptr) return;
  switch (static_cast<StrategyLibSide>(pattern->side)) {
    case STRATEGY_LIB_PURE:
      finiPatternProp(pattern->prop);
      free(pattern);
      return;
    case STRATEGY_LIB_SPATIAL:
      finiPatternSep(pattern->sep);
      free(pattern);
      return;
  }
  // Reached only when the side is neither of the two handled values.
  FatalSymexecError("Not implemented in finiStrategyLibPattern()");
}

void finiStrategyLibPatternList(StrategyLibPatternList *list) {
  while (list != nullptr) {
    StrategyLibPatternList *next = list->next;
    finiStrategyLibPattern(list->pattern);
    free(list);
    list = next;
  }
}

void finiStrategyLibPatternGroups(StrategyLibPatternGroup *groups) {
  while (groups != nullptr) {
    StrategyLibPatternGroup *next = groups->next;
    finiStrategyLibPatternList(groups->patterns);
    free(groups);
    groups = next;
  }
}

void finiStrategyLibAction(StrategyLibAction *action) {
  if (action == nullptr) return;
  switch (static_cast<StrategyLibActionKind>(action->kind)) {
    // Erase actions hold just a position, so there is nothing beneath the record to free.
    case STRATEGY_ACTION_LEFT_ERASE:
    case STRATEGY_ACTION_RIGHT_ERASE:
      free(action);
      return;
    case STRATEGY_ACTION_LEFT_ADD:
    case STRATEGY_ACTION_RIGHT_ADD:
      finiStrategyLibPattern(action->pattern);
      free(action);
      return;
    case STRATEGY_ACTION_LEFT_EXIST_ADD:
    case STRATEGY_ACTION_RIGHT_EXIST_ADD:
      finiPatternVarDecl(action->decl);
      free(action);
      return;
    case STRATEGY_ACTION_INSTANTIATE:
    case STRATEGY_ACTION_SUBSTITUTE:
      free(action->pair.name);
      finiPatternExpr(action->pair.expr);
      free(action);
      return;
  }
  FatalSymexecError("Not implemented in finiStrategyLibAction()");
}

void finiStrategyLibActionList(StrategyLibActionList *list) {
  while (list != nullptr) {
    StrategyLibActionList *next = list->next;
    finiStrategyLibAction(list->action);
    free(list);
    list = next;
  }
}

void finiStrategyLibCheck(StrategyLibCheck *check) {
  if (check == nullptr) return;
  switch (static_cast<StrategyLibCheckKind>(check->kind)) {
    // Both kinds own a proposition, so they share one release path.
    case STRATEGY_CHECK_ABSENSE:
    case STRATEGY_CHECK_INFER:
      finiPatternProp(check->prop);
      free(check);
      return;
  }
  FatalSymexecError("Not implemented in finiStrategyLibCheck()");
}

void finiStrategyLibCheckList(StrategyLibCheckList *list) {
  while (list != nullptr) {
    StrategyLibCheckList *next = list->next;
    finiStrategyLibCheck(list->check);
    free(list);
    list = next;
  }
}

// Leaves the registry null, so a second call does nothing and new scopes can be created again.
// Bucket pointers obtained earlier are dangling after this.
void freeStrategyLib() {
  while (StrategyLibScopes != nullptr) {
    StrategyLibNode *next = StrategyLibScopes->next;
    free(StrategyLibScopes->name);
    finiStrategyLibBuckets(StrategyLibScopes->buckets);
    free(StrategyLibScopes);
    StrategyLibScopes = next;
  }
}

// Builds the equation between the action's variable and its expression. Both are copied, so the
// action keeps its own. Valid only for the kinds that carry a pair, instantiate and substitute.
PatternProp *StrategyLibSubstituteEquality(const StrategyLibAction *action) {
  return PatternPropCompare(PROP_EQ, PatternExprPatternVar(xstrdup(action->pair.name)),
                            PatternExprDeepCopy(action->pair.expr));
}

// Remembers only the latest name, so the sequence a, a, b, a answers true, false, true, true. A
// null file counts as the empty name.
bool strategyTraceNamesNewFile(const char *file) {
  const char *name = file != nullptr ? file : "";
  if (g_traceFileNamed && g_traceFile == name) return false;
  g_traceFile = name;
  g_traceFileNamed = true;
  return true;
}

// Makes the next strategyTraceNamesNewFile call answer true, even for the file named last.
void resetStrategyTraceFile() {
  g_traceFileNamed = false;
  g_traceFile.clear();
}
