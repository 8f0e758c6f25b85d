// The rule compiler: one parsed rule (lang_cmd) becomes one StrategyLibRule
// per priority entry, registered in the entry's scope after type inference
// and validation.
//
// Compile errors are hints (AddErrorHint) plus a process-wide latch; once the
// latch is set every step returns null at once, and the stage check of the
// rule raises the fatal strategy error, so the hints print under it. Names are
// resolved against the symbol environment (records, logic variables,
// projections, program variables, logic types).
#pragma once

#include <cstdint>

struct lang_cmd;
struct lang_expr;
struct RecordInfo;
struct StrategyLibRule;
struct SymbolEnv;

// Compiles and registers every priority entry of cmd. builtin: a built-in or
// generated text (levels up to 199, records looked up by name only).
void addParsedStrategyRule(const lang_cmd *cmd, const char *fileName, SymbolEnv *env,
                           int32_t builtin, const char *messageFile,
                           const RecordInfo *recordOrigin);
// One record at one level; inferred, not validated.
StrategyLibRule *buildStrategyLibRule(const lang_cmd *cmd, const char *fileName, int32_t level,
                                      SymbolEnv *env);

RecordInfo *findRecordForStrategy(const char *name, SymbolEnv *env);
// *isField: whether the path ends at a field of the record reached.
RecordInfo *resolveAnonymousRecordPath(const lang_expr *path, SymbolEnv *env, int32_t *isField);
char *anonymousRecordPathText(const lang_expr *path);  // caller frees

// Latch, builtin flag and the rule's tables back as at start.
void RuleCompileReset();
