// Checks of expressions in constant contexts: static initializers, designator
// indexes and bit-field widths.
#pragma once

#include "frontend/parse_tree.h"

struct SymbolEnv;

// An expression with neither a shift nor an increment or decrement needs no
// check here: its caller evaluates it. The others go through the expression
// passes; an update that would be evaluated is rejected, and so is a shift
// that breaks the rules of constant shifts.
void CheckInitializerExpr(ParsedExpr **slot, SymbolEnv *env);
