// Rule type inference: gives every pattern variable of a compiled rule a
// logic type, checks patterns, checks and actions for type consistency,
// resolves the ids of the applied environment symbols and decides for each
// pattern-variable predicate whether it is pure or spatial.
//
// Inference is unification over PatternPolyType with unification variables
// (kind 5) that live only while one rule is inferred. Written type variables
// are rigid. Every inconsistency is a FatalStrategyError; nothing is caught.
// One inference at a time: the state below is process-wide.
#pragma once

#include <cstdint>

struct charMapping;
struct CoreType;
struct LogicVar;
struct PatternExpr;
struct PatternPolyType;
struct PatternPolyTypeList;
struct StrategyLibRule;
struct SymbolEnv;

// Changes rule in place and returns it: varTypes completed, ids resolved,
// exist-add declarations typed, pattern-variable predicates typed Assertion
// turned into separation patterns.
StrategyLibRule *inferStrategyRuleTypes(StrategyLibRule *rule, SymbolEnv *env);
// The type of one expression under varTypes (which it completes), with a
// fresh unification environment; caller frees.
PatternPolyType *inferPatternExprType(const PatternExpr *expr, charMapping *varTypes,
                                      SymbolEnv *env);

// A signature body as a pattern type: free references name environment types,
// bound reference i is type argument n-1-i; null when it cannot be expressed.
PatternPolyType *patternTypeOfCoreType(const CoreType *body, int32_t n,
                                       const PatternPolyTypeList *typeArguments, SymbolEnv *env);
// The symbol's signature under the type arguments; null only when mayFail,
// otherwise "Type inference error: cannot instantiate signature of %s".
PatternPolyType *instantiateLogicSignature(const LogicVar *symbol,
                                           const PatternPolyTypeList *typeArguments,
                                           int32_t mayFail, SymbolEnv *env);

// Inference state and the traced file back as at start.
void RuleInferReset();
