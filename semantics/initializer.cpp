// Initializer checks and call-argument translation.
#include "semantics/initializer.h"

#include "common/diag.h"
#include "frontend/expr_side_effects.h"
#include "semantics/const_context.h"
#include "semantics/expr_checks.h"
#include "semantics/internal_expr.h"

namespace {

// A constant context whose expression the constant check leaves alone is
// still resolved and typed, so that an undeclared or ill-typed name is not
// accepted silently.
void CheckConstantContext(ParsedExpr **slot, SymbolEnv *env) {
  bool left_alone = !ExprHasShift(*slot) && !ExprHasSideEffects(*slot);
  CheckInitializerExpr(slot, env);
  if (left_alone) CheckExprPasses(slot, env);
}

}  // namespace

void CheckInitializer(ParsedInitializer *init, SymbolEnv *env, int32_t file_scope) {
  if (init == nullptr) return;
  if (init->kind == PI_EXPR) {
    if (file_scope) {
      CheckConstantContext(&init->expr, env);
    } else {
      CheckFullExpr(&init->expr, env);
    }
    return;
  }
  for (ParsedInitItem *item = init->items; item != nullptr; item = item->next) {
    if (item->kind == PII_DESIGNATED) {
      for (ParsedDesignator *d = item->designators; d != nullptr; d = d->next) {
        if (d->kind == PDS_INDEX) CheckConstantContext(&d->index, env);
      }
    }
    CheckInitializer(item->init, env, file_scope);
  }
}

InternalExprList *TranslateCallArgs(ParsedArg *args) {
  InternalExprList *head = nullptr;
  InternalExprList **tail = &head;
  for (ParsedArg *a = args; a != nullptr; a = a->next) {
    if (a->expr == nullptr) {
      FatalSyntaxError("Missing function-call argument while translating expression");
    }
    *tail = InternalExprListCons(ParsedExprToInternalExpr(a->expr), nullptr);
    tail = &(*tail)->next;
  }
  return head;
}
