// Construction and release of internal expressions.
#include "semantics/internal_expr.h"

#include <cstdlib>

#include "common/diag.h"
#include "semantics/ctype.h"

namespace {

// Every constructor below starts here. The calloc matters: type and the payload start out null, so
// a node can go to InternalExprFree even if InternalExprSetType was never called on it. It also
// means the memory must go back through free, not delete.
InternalExpr *NewNode(InternalExprKind kind) {
  auto *e = static_cast<InternalExpr *>(calloc(1, sizeof(InternalExpr)));
  if (e == nullptr) FatalInternalError("Failure in malloc.");
  e->kind = kind;
  return e;
}

// Takes the reference that the new holder will later give up through CTypeRelease. Null passes
// through unchanged, so an absent type needs no test in the callers.
CType *Hold(CType *type) {
  if (type != nullptr) type->references++;
  return type;
}

}  // namespace

InternalExpr *InternalExprInt(uint64_t value) {
  InternalExpr *e = NewNode(IE_INT);
  e->int_value = value;
  return e;
}

// The text must come from malloc or a relative, since FreeOwnedParts hands it to free. The caller
// must not free it or keep using it after the node is released. The same holds for
// InternalExprString.
InternalExpr *InternalExprFloat(char *text) {
  InternalExpr *e = NewNode(IE_FLOAT);
  e->text = text;
  return e;
}

InternalExpr *InternalExprString(char *text) {
  InternalExpr *e = NewNode(IE_STRING);
  e->text = text;
  return e;
}

InternalExpr *InternalExprVar(ProgVar *var) {
  InternalExpr *e = NewNode(IE_VAR);
  e->var = var;
  return e;
}

// Both operands become children of this node alone. Passing the same node as left and right, or
// leaving it under another parent, would release it twice.
InternalExpr *InternalExprBinop(int32_t op, InternalExpr *left, InternalExpr *right) {
  InternalExpr *e = NewNode(IE_BINOP);
  e->binop.op = op;
  e->binop.left = left;
  e->binop.right = right;
  return e;
}

InternalExpr *InternalExprUnop(int32_t op, InternalExpr *operand) {
  InternalExpr *e = NewNode(IE_UNOP);
  e->unop.op = op;
  e->unop.operand = operand;
  return e;
}

// The target type gains a reference of its own, separate from the one in the node's type field. A
// cast whose target and result type are the same CType therefore holds two references on it, and
// InternalExprFree drops both.
InternalExpr *InternalExprCast(CType *target, InternalExpr *operand) {
  InternalExpr *e = NewNode(IE_CAST);
  e->cast.target = Hold(target);
  e->cast.operand = operand;
  return e;
}

InternalExpr *InternalExprCall(InternalExpr *callee, InternalExprList *args, void *annot) {
  InternalExpr *e = NewNode(IE_CALL);
  e->call.callee = callee;
  e->call.args = args;
  e->call.annot = annot;
  return e;
}

InternalExpr *InternalExprDeref(InternalExpr *operand) {
  InternalExpr *e = NewNode(IE_DEREF);
  e->operand = operand;
  return e;
}

InternalExpr *InternalExprAddress(InternalExpr *operand) {
  InternalExpr *e = NewNode(IE_ADDRESS);
  e->operand = operand;
  return e;
}

// Stores only the measured type. The result type of the sizeof expression is a different thing and
// still has to be set with InternalExprSetType.
InternalExpr *InternalExprSizeof(CType *measured) {
  InternalExpr *e = NewNode(IE_SIZEOF);
  e->measured = Hold(measured);
  return e;
}

InternalExpr *InternalExprIndex(InternalExpr *base, InternalExpr *index) {
  InternalExpr *e = NewNode(IE_INDEX);
  e->index.base = base;
  e->index.index = index;
  return e;
}

InternalExpr *InternalExprMember(InternalExpr *operand, FieldInfo *field) {
  InternalExpr *e = NewNode(IE_MEMBER);
  e->member.operand = operand;
  e->member.field = field;
  return e;
}

InternalExpr *InternalExprPtrMember(InternalExpr *operand, FieldInfo *field) {
  InternalExpr *e = NewNode(IE_PTR_MEMBER);
  e->member.operand = operand;
  e->member.field = field;
  return e;
}

InternalExpr *InternalExprEnumerator(EnumeratorInfo *enumerator) {
  InternalExpr *e = NewNode(IE_ENUMERATOR);
  e->enumerator = enumerator;
  return e;
}

InternalExpr *InternalExprConditional(InternalExpr *cond, InternalExpr *then_expr,
                                      InternalExpr *else_expr) {
  InternalExpr *e = NewNode(IE_CONDITIONAL);
  e->cond.cond = cond;
  e->cond.then_expr = then_expr;
  e->cond.else_expr = else_expr;
  return e;
}

InternalExpr *InternalExprCompoundLiteral(ParsedInitializer *init) {
  InternalExpr *e = NewNode(IE_COMPOUND_LIT);
  e->init = init;
  return e;
}

// The new reference is taken before the old one is dropped. If type is already the node's type
// with a count of 1, the count goes to 2 and back to 1; the other order would give up the last
// reference to a type still in use.
void InternalExprSetType(InternalExpr *e, CType *type) {
  CType *old = e->type;
  e->type = Hold(type);
  CTypeRelease(old);
}

InternalExprList *InternalExprListCons(InternalExpr *expr, InternalExprList *rest) {
  auto *cell = static_cast<InternalExprList *>(calloc(1, sizeof(InternalExprList)));
  if (cell == nullptr) FatalInternalError("Failure in malloc.");
  cell->expr = expr;
  cell->next = rest;
  return cell;
}

// The next link is read before the cell is freed, since the cell cannot be touched afterwards. The
// loop keeps stack use independent of the list length, though each expression is still released
// recursively.
void InternalExprListFree(InternalExprList *list) {
  while (list != nullptr) {
    InternalExprList *next = list->next;
    InternalExprFree(list->expr);
    free(list);
    list = next;
  }
}

namespace {

// Releases the payload only; the node and its type are left to InternalExprFree. The kind decides
// which union member is valid, so each case must read the member its constructor wrote.
void FreeOwnedParts(InternalExpr *e) {
  switch (static_cast<InternalExprKind>(e->kind)) {
    case IE_INT:
    case IE_VAR:
    case IE_ENUMERATOR:
    case IE_COMPOUND_LIT:
      return;
    case IE_FLOAT:
    case IE_STRING:
      free(e->text);
      return;
    case IE_BINOP:
      InternalExprFree(e->binop.left);
      InternalExprFree(e->binop.right);
      return;
    // unop.operand is not the same slot as the plain operand used by dereference and address
    // nodes, because op comes before it in the struct. The two groups of cases cannot be merged.
    case IE_UNOP:
      InternalExprFree(e->unop.operand);
      return;
    case IE_CAST:
      InternalExprFree(e->cast.operand);
      CTypeRelease(e->cast.target);
      return;
    case IE_CALL:
      // The call annotations belong to the parse tree.
      InternalExprFree(e->call.callee);
      InternalExprListFree(e->call.args);
      return;
    case IE_DEREF:
    case IE_ADDRESS:
      InternalExprFree(e->operand);
      return;
    case IE_SIZEOF:
      CTypeRelease(e->measured);
      return;
    case IE_INDEX:
      InternalExprFree(e->index.base);
      InternalExprFree(e->index.index);
      return;
    case IE_MEMBER:
    case IE_PTR_MEMBER:
      InternalExprFree(e->member.operand);
      return;
    case IE_CONDITIONAL:
      InternalExprFree(e->cond.cond);
      InternalExprFree(e->cond.then_expr);
      InternalExprFree(e->cond.else_expr);
      return;
  }
  // Each case returns, so control arrives here only when kind holds a value outside the enum. A
  // new kind needs its own case above, even if it owns nothing.
  FatalInternalError("InternalExprFree: unknown internal expression kind %d", e->kind);
}

}  // namespace

// The payload goes first because FreeOwnedParts still reads the node's kind and union. The
// recursion follows the operands, so its depth is that of the expression tree.
void InternalExprFree(InternalExpr *e) {
  if (e == nullptr) return;
  FreeOwnedParts(e);
  CTypeRelease(e->type);
  free(e);
}
