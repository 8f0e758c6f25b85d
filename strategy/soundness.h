// Soundness statements of strategy rules: the free pattern variables of
// patterns, the StrategySoundness record of a compiled rule and its Coq and
// Lean statement.
//
// A record states: checks and old-left resources entail, for some values of
// the existential variables, the new-left resources together with a wand:
// for all right-universal variables, the new-right resources imply the
// old-right resources. Group lists are built newest first and print oldest
// first. The record owns every list; variable lists are new lists the caller
// frees. The variable type mapping is the rule's varTypes (may be null).
// Every failure is FatalSymexecError.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

struct charMapping;
struct PatternExpr;
struct PatternExprList;
struct PatternPolyType;
struct PatternPolyTypeList;
struct PatternProp;
struct PatternPropList;
struct PatternPropGroupList;
struct PatternSep;
struct PatternSepList;
struct PatternSepGroupList;
struct PatternStoreCType;
struct PatternVarList;
struct StrategyLibRule;
struct StrategyLibRuleList;
struct SymbolEnv;

// ---- Free pattern variables -----------------------------------------------------

PatternVarList *getVarListPatternExpr(const PatternExpr *expr, charMapping *types, SymbolEnv *env);
PatternVarList *getVarListPatternPolyType(const PatternPolyType *type);
PatternVarList *getVarListPatternStoreCType(const PatternStoreCType *type);
PatternVarList *getVarListPatternProp(const PatternProp *prop, charMapping *types, SymbolEnv *env);
PatternVarList *getVarListPatternSep(const PatternSep *sep, charMapping *types, SymbolEnv *env);
PatternVarList *getVarListPatternPolyTypeList(const PatternPolyTypeList *list);
PatternVarList *getVarListPatternExprList(const PatternExprList *list, charMapping *types,
                                          SymbolEnv *env);
PatternVarList *getVarListPatternPropList(const PatternPropList *list, charMapping *types,
                                          SymbolEnv *env);
PatternVarList *getVarListPatternPropGroups(const PatternPropGroupList *groups, charMapping *types,
                                            SymbolEnv *env);
PatternVarList *getVarListPatternSepList(const PatternSepList *list, charMapping *types,
                                         SymbolEnv *env);
PatternVarList *getVarListPatternSepGroups(const PatternSepGroupList *groups, charMapping *types,
                                           SymbolEnv *env);

// ---- Statements ------------------------------------------------------------------

struct StrategySoundness {
  PatternVarList *universal;        // "forall"
  PatternVarList *rightUniversal;   // "ALL" inside the right part
  PatternVarList *existential;      // "EX", from left_exist_add
  PatternVarList *hoisted;          // instance binders, Coq only
  PatternPropGroupList *checks;     // one group per infer check
  PatternPropGroupList *oldLeftProps;
  PatternPropGroupList *newLeftProps;
  PatternPropGroupList *newRightProps;
  PatternPropGroupList *oldRightProps;
  PatternSepGroupList *oldLeftSeps;
  PatternSepGroupList *newLeftSeps;
  PatternSepGroupList *newRightSeps;
  PatternSepGroupList *oldRightSeps;
};

// Reads the rule only.
StrategySoundness *buildStrategySoundness(const StrategyLibRule *rule, SymbolEnv *env);
// The same, with the instance binders that mention no EX or ALL variable hoisted.
StrategySoundness *buildStrategySoundnessCoq(const StrategyLibRule *rule, SymbolEnv *env);
// The statement without a terminating period.
void printStrategySoundnessCoq(FILE *out, const StrategySoundness *record, charMapping *types,
                               SymbolEnv *env);
void printStrategySoundnessLean(FILE *out, const StrategySoundness *record, charMapping *types,
                                SymbolEnv *env);
void finiStrategySoundness(StrategySoundness *record);  // null is fine

// ---- Names of rule definitions ---------------------------------------------------

// A file name (or "strategy" for none) with every character other than a
// letter or digit made '_': what the names of its rules begin with.
std::string strategyRuleNameBase(const char *file);
// The rule's strategyRuleNameBase, then "_strategy%d" (or "_strategy_post%d"
// with the magnitude of a negative id). New string.
char *StrategyRuleDefName(const StrategyLibRule *rule);
// The base name of a path up to its first '.'. New string.
char *strategyFileStem(const char *path);

// ---- Rule sets of the soundness files ----------------------------------------------

// A fresh set of buckets holding a shallow copy (file name: stem) of every
// rule of every scope whose file name is sourceName.
StrategyLibRuleList *StrategyRuleSetOfSource(const char *sourceName, const char *stem);
// A fresh set of buckets holding every rule of every scope, not copied.
StrategyLibRuleList *StrategyRuleSetOfAll();
// Releases a set; copies 1 also releases the shallow copies.
void StrategyRuleSetFree(StrategyLibRuleList *set, int32_t copies);
// The rules of a set in level order, a rule whose definition name was met
// already left out (a rule at several priorities is written once). New
// null-terminated array; the rules are borrowed.
const StrategyLibRule **StrategyRuleSetPrintOrder(const StrategyLibRuleList *set);
// The text name whose rules a strategy file holds: the name after the
// snapshot marker of a file whose first line (at most 1024 bytes) begins
// with "// orvo-builtin: builtin/", else the path's stem. New string.
char *StrategySoundnessSourceName(const char *path);

// FOLDER/STEM plus the suffix, the path of a soundness file; no separator
// after an empty folder or one that ends in a separator.
std::string strategySoundnessPath(const char *folder, const char *stem, const char *suffix);
