// Rule validation: every variable a compiled, typed rule uses is bound when
// the rule applies, no name serves as two sorts of variable, and the groups'
// positions and erase actions name each matched atom once.
//
// A group with alternatives binds a variable only when every alternative
// binds it. Storage-type and length variables seen only as indices of indexed
// types wait in a pending set until some pattern binds them.
#pragma once

#include <cstdint>

struct charMapping;
struct PatternExpr;
struct StrategyLibRule;

enum RuleVarKind : int32_t {
  RULE_VAR_EXPRESSION = 0,
  RULE_VAR_TYPE = 1,
  RULE_VAR_STORE_CTYPE = 3,
};

// Reads only. Returns when the rule is valid; otherwise stops with
// FatalDslSyntaxErrorAt at fileName:line:column naming the rule id.
void validateStrategyRule(const StrategyLibRule *rule, const char *fileName, int32_t line,
                          int32_t column);

// Every variable of expr (and of the types inside it) with its RuleVarKind,
// as raw boxes holding the kind; keys are expr's own names (not copied).
charMapping *collectPatternExprVarKinds(const PatternExpr *expr);
