// Whether a C expression contains an increment or decrement, or a shift.
#pragma once

#include "frontend/parse_tree.h"

// 1 when the expression contains a prefix or postfix ++ or -- anywhere: inside
// `sizeof`, in both branches of a conditional, in call arguments, in
// initializers of compound literals and in the array sizes of type names not
// yet converted by resolution. Calls themselves do not count. Null gives 0.
int ExprHasSideEffects(const ParsedExpr *e);

// 1 when the expression contains a << or >> anywhere the walk above looks.
int ExprHasShift(const ParsedExpr *e);
