// The detect walks over a parsed expression. Unlike the checking walks, it
// looks at everything that is written, evaluated or not: an update in the
// operand of sizeof or in the branch a constant condition drops still counts.
#include "frontend/expr_side_effects.h"

namespace {

using NodeTest = bool (*)(const ParsedExpr *e);

// The walk stops at the first node the predicate accepts.
struct Detector {
  NodeTest Hit;

  bool DeclaratorUpdates(const ParsedDeclarator *d) {
    for (; d != nullptr; d = ParsedDeclaratorInner(d)) {
      if (d->kind == PD_ARRAY && ExprUpdates(d->array.size)) return true;
      if (d->kind == PD_FUNCTION && VarDeclListUpdates(d->function.params)) return true;
    }
    return false;
  }

  // Only a type name that resolution has not converted yet is looked at; once
  // converted, its array sizes have been folded into constants.
  bool TypeNameUpdates(const ParsedTypeName *type_name) {
    if (type_name == nullptr || type_name->type != nullptr) return false;
    return DeclaratorUpdates(type_name->declarator);
  }

  bool VarDeclListUpdates(const ParsedVarDeclList *list) {
    for (; list != nullptr; list = list->next) {
      if (list->decl != nullptr && TypeNameUpdates(list->decl->type_name)) return true;
    }
    return false;
  }

  bool InitItemsUpdate(const ParsedInitItem *item) {
    for (; item != nullptr; item = item->next) {
      for (const ParsedDesignator *d = item->designators; d != nullptr; d = d->next) {
        if (d->kind == PDS_INDEX && ExprUpdates(d->index)) return true;
      }
      if (InitializerUpdates(item->init)) return true;
    }
    return false;
  }

  bool InitializerUpdates(const ParsedInitializer *init) {
    if (init == nullptr) return false;
    switch (init->kind) {
      case PI_EXPR:
        return ExprUpdates(init->expr);
      case PI_LIST:
        return InitItemsUpdate(init->items);
    }
    return false;
  }

  bool ExprUpdates(const ParsedExpr *e) {
    if (e == nullptr) return false;
    if (Hit(e)) return true;
    switch (e->kind) {
      case PE_INT_LIT:
      case PE_FLOAT_LIT:
      case PE_STRING_LIT:
      case PE_VAR:
      case PE_ENUMERATOR:
        return false;
      case PE_BINOP:
        return ExprUpdates(e->binop.left) || ExprUpdates(e->binop.right);
      case PE_UNOP:
        return ExprUpdates(e->unop.operand);
      case PE_CAST:
        return TypeNameUpdates(e->cast.type_name) || ExprUpdates(e->cast.operand);
      case PE_CALL:
        if (ExprUpdates(e->call.callee)) return true;
        for (const ParsedArg *arg = e->call.args; arg != nullptr; arg = arg->next) {
          if (ExprUpdates(arg->expr)) return true;
        }
        return false;
      case PE_DEREF:
      case PE_ADDRESS_OF:
      case PE_SIZEOF_EXPR:
        return ExprUpdates(e->operand.operand);
      case PE_SIZEOF_TYPE:
        return TypeNameUpdates(e->sizeof_type.type_name);
      case PE_INDEX:
        return ExprUpdates(e->index.array) || ExprUpdates(e->index.index);
      case PE_DOT:
      case PE_ARROW:
        return ExprUpdates(e->member.operand);
      case PE_CONDITIONAL:
        return ExprUpdates(e->conditional.cond) || ExprUpdates(e->conditional.then_expr) ||
               ExprUpdates(e->conditional.else_expr);
      case PE_COMPOUND_LIT:
        return TypeNameUpdates(e->compound.type_name) || InitializerUpdates(e->compound.init);
    }
    return false;
  }
};

bool IsUpdate(const ParsedExpr *e) {
  return e->kind == PE_UNOP && e->unop.op >= PUO_PRE_INC && e->unop.op <= PUO_POST_DEC;
}

bool IsShift(const ParsedExpr *e) {
  return e->kind == PE_BINOP && (e->binop.op == PBO_SHL || e->binop.op == PBO_SHR);
}

int Detect(const ParsedExpr *e, NodeTest test) { return Detector{test}.ExprUpdates(e) ? 1 : 0; }

}  // namespace

int ExprHasSideEffects(const ParsedExpr *e) { return Detect(e, IsUpdate); }

int ExprHasShift(const ParsedExpr *e) { return Detect(e, IsShift); }
