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
