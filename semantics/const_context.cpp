/*
 * Filters expressions by shift and side effect before running the passes; afterwards `*slot` is
 * read anew, since the passes receive the slot itself, not the expression.
 */
#include "semantics/const_context.h"

#include "frontend/expr_side_effects.h"
#include "semantics/const_eval.h"
#include "semantics/expr_checks.h"

void CheckInitializerExpr(ParsedExpr **slot, SymbolEnv *env) {
  const ParsedExpr *e = slot != nullptr ? *slot : nullptr;
  bool shift = ExprHasShift(e) != 0;
  bool updates = ExprHasSideEffects(e) != 0;
  if (!shift && !updates) return;
  CheckExprPasses(slot, env);
  if (updates) {
    CheckUnsequencedAccesses(*slot);
    CheckConstantUpdates(*slot);
  }
  if (shift) ConstExprCheckShifts(*slot);
}
