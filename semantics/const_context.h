// Checks of expressions in constant contexts: static initializers, designator
// indexes and bit-field widths.
#pragma once

#include "frontend/parse_tree.h"

struct SymbolEnv;

// An expression with neither a shift nor an increment or decrement needs no
// check here: its caller evaluates it. The others go through the expression
// passes, which stop with an internal error naming themselves until they exist.
void CheckInitializerExpr(ParsedExpr **slot, SymbolEnv *env);
