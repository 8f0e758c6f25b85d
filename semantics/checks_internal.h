// Helpers shared by the resolution and type-checking source files. Not for
// use outside semantics/.
#pragma once

#include "common/diag.h"
#include "frontend/parse_tree.h"
#include "semantics/ctype.h"

// Replaces a location slot by a copy of from (null empties it).
inline void LocationCopyInto(SourceLocation **slot, const SourceLocation *from) {
  if (from == nullptr) {
    SourceLocationFree(*slot);
    *slot = nullptr;
    return;
  }
  SourceLocationReplace(slot, from->file, from->line, from->column);
}

// Whether assignment conversion accepts the expression for the target type,
// without changing anything (the argument report compares this way).
bool AssignmentAccepts(CType *target, const ParsedExpr *e);

// The general hint of every "Expression is not an integer constant
// expression" error.
extern const char kNotConstantHint[];

// Calls fn on every direct operand of e, the callee of a call only when
// with_callee is set, and on the expressions of a compound literal's
// initializer.
template <typename Fn>
void ForEachOperand(ParsedExpr *e, bool with_callee, Fn fn);

template <typename Fn>
void ForEachInitExpr(ParsedInitializer *init, Fn fn) {
  if (init == nullptr) return;
  if (init->kind == PI_EXPR) {
    if (init->expr != nullptr) fn(init->expr);
    return;
  }
  for (ParsedInitItem *item = init->items; item != nullptr; item = item->next) {
    ForEachInitExpr(item->init, fn);
  }
}

template <typename Fn>
void ForEachOperand(ParsedExpr *e, bool with_callee, Fn fn) {
  switch (static_cast<ParsedExprKind>(e->kind)) {
    case PE_INT_LIT:
    case PE_FLOAT_LIT:
    case PE_STRING_LIT:
    case PE_VAR:
    case PE_ENUMERATOR:
    case PE_SIZEOF_TYPE:
      return;
    case PE_BINOP:
      fn(e->binop.left);
      fn(e->binop.right);
      return;
    case PE_UNOP:
      fn(e->unop.operand);
      return;
    case PE_CAST:
      fn(e->cast.operand);
      return;
    case PE_CALL:
      if (with_callee) fn(e->call.callee);
      for (ParsedArg *a = e->call.args; a != nullptr; a = a->next) fn(a->expr);
      return;
    case PE_DEREF:
    case PE_ADDRESS_OF:
    case PE_SIZEOF_EXPR:
      fn(e->operand.operand);
      return;
    case PE_INDEX:
      fn(e->index.array);
      fn(e->index.index);
      return;
    case PE_DOT:
    case PE_ARROW:
      fn(e->member.operand);
      return;
    case PE_CONDITIONAL:
      fn(e->conditional.cond);
      fn(e->conditional.then_expr);
      fn(e->conditional.else_expr);
      return;
    case PE_COMPOUND_LIT:
      ForEachInitExpr(e->compound.init, fn);
      return;
  }
  FatalInternalError("ForEachOperand: unknown expression kind %d", e->kind);
}
