// Operations of the statement executor that other parts of the executor
// provide and that are still being built: each stops with the fatal internal
// error "<name> is not available yet" until its module lands and this
// declaration goes away. Nothing here succeeds quietly.
#pragma once

#include <cstdint>

struct Assertion;
struct AssertionList;
struct Cexpr;
struct CexprExecStateSet;
struct ExecOutcome;
struct ExprVal;
struct FuncSpec;
struct Nimbratype;
struct SymbolEnv;

// Every state's assertion loses the storage of the state's own temporary
// records. Changes set in place.
void ReleaseStateTemps(CexprExecStateSet *set, SymbolEnv *env);
// Applies a record copy specification to assertion (taken over); fills out.
void RecordSpecApplyAll(ExecOutcome *out, Assertion *assertion, const FuncSpec *spec,
                        const char *operation, SymbolEnv *env);
// Evaluates expr on branches (taken over) and copies its record value to dst.
void RecordCopyInit(ExecOutcome *out, AssertionList *branches, const ExprVal *dst,
                    const Cexpr *expr, const Nimbratype *type, SymbolEnv *env);
