// Entry points of the strategy solver: entailments solved by rules, in the
// scopes the caller names ("core" first unless checking is under way).
// Each changes source and target in place and returns a new result.
//
// A run applies the first rule of levels 0 to 198 that applies, scope by
// scope in list order, and starts again from the first scope after every
// success; level 199 is tried only when nothing else applies. It ends when
// no rule applies. The result carries the instantiations of the target's
// existentials (deep copies, keyed by IntToHashKey(id); null for one left
// uninstantiated) and the binders the rules added on the left; the residue
// of the goal is what stays in source and target. The application limit and
// the detector of growing cycles end a runaway run with the fatal
// "Strategy application did not converge".
#pragma once

#include <cstdint>

#include "common/vec.h"

struct Assertion;
struct BinderGroup;
struct RecordInfo;
struct SolveResult;
struct StrategyLibRule;
struct StringList;
struct SymbolEnv;

SolveResult *solveEntailmentCoreOpt(Assertion *source, Assertion *target, SymbolEnv *env, const StringList *scopes, int withCore, BinderGroup *scopeVars);
SolveResult *solveEntailmentWithCore(Assertion *source, Assertion *target, SymbolEnv *env, const StringList *scopes);
SolveResult *solveEntailmentInScopes(Assertion *source, Assertion *target, SymbolEnv *env, const StringList *scopes);
SolveResult *solveEntailmentPost(Assertion *source, Assertion *target, SymbolEnv *env);
SolveResult *solveEntailmentPcancel(Assertion *source, Assertion *target, SymbolEnv *env);
SolveResult *solveEntailmentTagcancel(Assertion *source, Assertion *target, SymbolEnv *env);

// Changes source and target in place; either may share its facts with
// another assertion, which keeps them: a fact list is copied the first time
// a rule edits it. scopes (null: none) is only read;
// scopeVars (may be null) names target existentials whose instantiation is
// restricted. A scope name that is neither created nor a default one is fatal.
SolveResult *strategySolveEntailment(Assertion *source, Assertion *target,
                                     const StringList *scopes, BinderGroup *scopeVars,
                                     SymbolEnv *env);
// The same run with a search that scans every atom list in full instead of
// asking the goal index for candidates: kept as the reference the indexed
// search is compared with (every answer, residue and trace alike).
SolveResult *strategySolveEntailmentUnindexed(Assertion *source, Assertion *target,
                                              const StringList *scopes, BinderGroup *scopeVars,
                                              SymbolEnv *env);

// The trace heading of a solve: "Solve entailment, Scope: NAMES" (or
// "Solve entailment" for no names).
void logSolveEntailmentScopes(const StringList *scopes);

// ---- History of successful applications ------------------------------------------

constexpr int32_t kStrategyHistoryLength = 128;

struct StrategyApplication {
  const StrategyLibRule *rule;  // not owned; null for none
  uint64_t expressionCount;     // term nodes in source and target after the application
  int32_t maximumDepth;         // deepest term node (a top-level term has depth 1)
};

// The last applications, oldest first.
struct StrategyApplicationHistory {
  StrategyApplication entries[kStrategyHistoryLength];
  int32_t count;
};

void StrategyApplicationHistoryClear(StrategyApplicationHistory *history);
// Appends; when full, the oldest entry leaves.
void StrategyApplicationHistoryPush(StrategyApplicationHistory *history,
                                    StrategyApplication entry);
// Adds the term nodes of every top-level term of the assertion (as
// AssertionForEachExprVal visits them) to *expressionCount and raises
// *maximumDepth to the deepest of them. Operands, indexes and application
// arguments are descended into; type arguments are not.
void countAssertionTermSize(Assertion *assertion, uint64_t *expressionCount,
                            int32_t *maximumDepth);
// The period (2 to 16) of a growing cycle at the end of the history, or 0.
int32_t strategyHistoryDivergencePeriod(const StrategyApplicationHistory *history);
// Attaches "Recent successful strategy applications:" and one line per
// entry, oldest first, as hints of the pending error.
void printStrategyApplicationHistory(const StrategyApplicationHistory *history);

// ---- Active records ----------------------------------------------------------------

// A Vec of RecordInfo pointers sorted by ascending record id, no duplicates.
// A rule whose recordOrigin is set is tried only while its record is here.
struct StrategyActiveRecords {
  Vec records;
};

void StrategyActiveRecordsInit(StrategyActiveRecords *active);  // capacity 8
void StrategyActiveRecordsFree(StrategyActiveRecords *active);
bool StrategyActiveRecordsContain(const StrategyActiveRecords *active, const RecordInfo *record);
// Notes the record of every logic symbol the assertion names: free variable
// references in its terms, predicate propositions and predicate atoms.
void collectGoalRecordTypes(Assertion *assertion, StrategyActiveRecords *activeRecords,
                            SymbolEnv *env);
// Inserts the record the symbol id was generated for (none for other
// symbols) unless "--no-record-strategies" is set; a newly inserted struct
// has its record strategies loaded at once.
void noteGoalRecordType(int32_t id, StrategyActiveRecords *activeRecords, SymbolEnv *env);

// Generates and loads the rules of a struct (once per struct).
void loadRecordStrategies(RecordInfo *record, SymbolEnv *env);
