#include "semantics/const_context.h"

#include "common/diag.h"
#include "frontend/expr_side_effects.h"

void CheckInitializerExpr(ParsedExpr **slot, SymbolEnv *env) {
  (void)env;
  const ParsedExpr *e = slot != nullptr ? *slot : nullptr;
  if (!ExprHasShift(e) && !ExprHasSideEffects(e)) return;
  FatalInternalError("CheckExprPasses is not available yet");
}
