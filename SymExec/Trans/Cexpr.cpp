// Cexpr and CSimpleCommand records: construction, deep copy and release, and
// the records that travel with them.
#include "SymExec/Trans/Cexpr.h"

#include <cstdlib>
#include <cstring>

#include "assertions/poly_type.h"
#include "common/list.h"
#include "common/list_scheme.h"
#include "common/memory.h"
#include "frontend/parsed_assertion.h"
#include "frontend/partial_stmt.h"
#include "semantics/nimbratype.h"

// ---- List element rules ------------------------------------------------------

template <>
struct list_scheme::Elements<CexprListNode> {
  // Releases only what the node points to; the node's own memory and its next link are not touched
  // here.
  static void Release(CexprListNode *node) { CexprFree(node->data); }
  // Fills in the payload alone: to->next is not set here, so this rule must not be relied on to
  // link the copy into a list.
  static void Copy(CexprListNode *to, const CexprListNode *from) {
    to->data = CexprDeepCopy(from->data);
  }
};

template <>
struct list_scheme::Elements<CexprTypeArgListNode> {
  // The name is released with free, so a name handed to this list must come from the malloc family
  // and belong to the list alone; a string literal would break here.
  static void Release(CexprTypeArgListNode *node) {
    free(node->name);
    PolyTypeFree(node->type);
  }
  static void Copy(CexprTypeArgListNode *to, const CexprTypeArgListNode *from) {
    to->name = xstrdup(from->name);
    to->type = PolyTypeDeepCopy(from->type);
  }
};

template <>
struct list_scheme::Elements<CexprWithArgListNode> {
  // All three payload fields are owned. A field added to the node needs a matching line here and
  // in Copy, or copies would leak it or share it.
  static void Release(CexprWithArgListNode *node) {
    free(node->name);
    PolyTypeFree(node->type);
    ParsedAssertionFree(node->value);
  }
  static void Copy(CexprWithArgListNode *to, const CexprWithArgListNode *from) {
    to->name = xstrdup(from->name);
    to->type = PolyTypeDeepCopy(from->type);
    to->value = ParsedAssertionCopy(from->value);
  }
};

// These expansions must stay below the three specialisations above: C++ requires an explicit
// specialisation to be declared before the first use that would instantiate the template. Prepend
// and Append are written out further down, since their parameters differ with the element's
// payload.
ORVO_LIST_SCHEME_FUNCTIONS(CexprList, CexprListNode)
ORVO_LIST_SCHEME_FUNCTIONS(CexprTypeArgList, CexprTypeArgListNode)
ORVO_LIST_SCHEME_FUNCTIONS(CexprWithArgList, CexprWithArgListNode)

namespace {

// Stores the pointer without copying, so the expression changes hands here and the caller must not
// free it afterwards.
CexprListNode *ExprNode(Cexpr *expr) {
  CexprListNode *node = list_scheme::NewNode<CexprListNode>();
  node->data = expr;
  return node;
}

CexprTypeArgListNode *TypeArgNode(char *name, PolyType *type) {
  CexprTypeArgListNode *node = list_scheme::NewNode<CexprTypeArgListNode>();
  node->name = name;
  node->type = type;
  return node;
}

// Takes over all three pointers as they are; Elements<CexprWithArgListNode>::Release later gives
// each one back through its own release function.
CexprWithArgListNode *WithArgNode(char *name, PolyType *type, ParsedAssertion *value) {
  CexprWithArgListNode *node = list_scheme::NewNode<CexprWithArgListNode>();
  node->name = name;
  node->type = type;
  node->value = value;
  return node;
}

}  // namespace

// Use the returned list from here on. The expression now belongs to it and is freed through the
// element rule, so the same Cexpr must not be put into two lists.
CexprList *CexprListPrepend(Cexpr *expr, CexprList *list) {
  return list_scheme::PrependNode(ExprNode(expr), list);
}
CexprList *CexprListAppend(Cexpr *expr, CexprList *list) {
  return list_scheme::AppendNode(ExprNode(expr), list);
}
CexprTypeArgList *CexprTypeArgListPrepend(char *name, PolyType *type, CexprTypeArgList *list) {
  return list_scheme::PrependNode(TypeArgNode(name, type), list);
}
CexprTypeArgList *CexprTypeArgListAppend(char *name, PolyType *type, CexprTypeArgList *list) {
  return list_scheme::AppendNode(TypeArgNode(name, type), list);
}
// The list takes over name, type and value, but not through copies: a caller that still needs one
// of them has to pass a duplicate.
CexprWithArgList *CexprWithArgListPrepend(char *name, PolyType *type, ParsedAssertion *value,
                                          CexprWithArgList *list) {
  return list_scheme::PrependNode(WithArgNode(name, type, value), list);
}
CexprWithArgList *CexprWithArgListAppend(char *name, PolyType *type, ParsedAssertion *value,
                                         CexprWithArgList *list) {
  return list_scheme::AppendNode(WithArgNode(name, type, value), list);
}

// ---- Call-site annotations ---------------------------------------------------

namespace {

// Absent lists stay absent in copies, so a copy has the same shape.
StringList *NamesCopy(const StringList *list) {
  return list == nullptr ? nullptr : StringListCopy(list);
}

// Copies a single clause and ignores annot->next; CexprCallAnnotCopy does the linking. The record
// comes from xmalloc and is not zeroed, so each field has to be assigned here, including one added
// later.
CexprCallAnnot *CallAnnotCopyOne(const CexprCallAnnot *annot) {
  CexprCallAnnot *copy = static_cast<CexprCallAnnot *>(xmalloc(sizeof(CexprCallAnnot)));
  copy->caller_spec_name = xstrdup(annot->caller_spec_name);
  // The list copy is called only for a list that is present. A null list stays null, while a list
  // that exists but has no elements goes through the copy function.
  copy->type_args = annot->type_args == nullptr ? nullptr : CexprTypeArgListCopy(annot->type_args);
  copy->with_args = annot->with_args == nullptr ? nullptr : CexprWithArgListCopy(annot->with_args);
  copy->spec_name = xstrdup(annot->spec_name);
  copy->mark_name = xstrdup(annot->mark_name);
  copy->by_names = NamesCopy(annot->by_names);
  copy->branch_selectors = NamesCopy(annot->branch_selectors);
  // Ends the chain at this clause. The copy loop overwrites it if another clause follows, and the
  // last clause keeps it as the terminator.
  copy->next = nullptr;
  return copy;
}

}  // namespace

// Puts the new clause in front of next, which may be null, and takes over that chain too: freeing
// the result frees everything behind it. A caller_spec_name set later must be heap memory, because
// CexprCallAnnotFree passes it to free.
CexprCallAnnot *CexprCallAnnotNew(CexprTypeArgList *type_args, CexprWithArgList *with_args,
                                  char *spec_name, char *mark_name, StringList *by_names,
                                  StringList *branch_selectors, CexprCallAnnot *next) {
  CexprCallAnnot *annot = static_cast<CexprCallAnnot *>(xmalloc(sizeof(CexprCallAnnot)));
  annot->caller_spec_name = nullptr;
  annot->type_args = type_args;
  annot->with_args = with_args;
  annot->spec_name = spec_name;
  annot->mark_name = mark_name;
  annot->by_names = by_names;
  annot->branch_selectors = branch_selectors;
  annot->next = next;
  return annot;
}

// Chains are walked, not recursed, so a long chain cannot exhaust the stack.
CexprCallAnnot *CexprCallAnnotCopy(const CexprCallAnnot *chain) {
  CexprCallAnnot *head = nullptr;
  // tail points to the slot that receives the next copy: first head itself, then the next field of
  // the clause just copied. This keeps the order of the chain without a special case for the first
  // clause, and a null chain returns null.
  CexprCallAnnot **tail = &head;
  for (const CexprCallAnnot *a = chain; a != nullptr; a = a->next) {
    *tail = CallAnnotCopyOne(a);
    tail = &(*tail)->next;
  }
  return head;
}

void CexprCallAnnotFree(CexprCallAnnot *chain) {
  while (chain != nullptr) {
    // The link has to be read before the clause is freed below, since chain->next is gone after
    // that.
    CexprCallAnnot *next = chain->next;
    free(chain->caller_spec_name);
    CexprTypeArgListFree(chain->type_args);
    CexprWithArgListFree(chain->with_args);
    free(chain->spec_name);
    free(chain->mark_name);
    StringListFree(chain->by_names);
    StringListFree(chain->branch_selectors);
    free(chain);
    chain = next;
  }
}

// ---- Constructors --------------------------------------------------------------

namespace {

// Common base of all expression constructors. It takes over type and origin without copying them.
Cexpr *NewNode(CexprKind t, Nimbratype *type, SourceLocation *origin) {
  Cexpr *e = static_cast<Cexpr *>(xmalloc(sizeof(Cexpr)));
  // Zeroing leaves label null and the whole payload clear, so a constructor sets only the fields
  // it has values for. CexprNewUnop depends on this for its three step types.
  memset(e, 0, sizeof(Cexpr));
  e->t = t;
  e->type = type;
  e->origin = origin;
  return e;
}

// A leaf starts at the current location.
Cexpr *NewLeaf(CexprKind t, Nimbratype *type) { return NewNode(t, type, CopyCurrentLocation()); }

// A node with operands starts at its first operand.
Cexpr *NewInner(CexprKind t, Nimbratype *type, const Cexpr *first) {
  // The origin is copied because parent and operand each free their own in CexprFree. For (a + b)
  // + c, the inner node copies the origin of a and the outer node copies it from the inner one, so
  // both report where a starts. A null operand passes a null location on.
  return NewNode(t, type, xSourceLocationCopy(first != nullptr ? first->origin : nullptr));
}

}  // namespace

// Takes the full unsigned 64-bit range, so values above INT64_MAX, which CexprNewConst cannot
// receive, can be built here.
Cexpr *CexprNewRawConst(uint64_t value, Nimbratype *type) {
  Cexpr *e = NewLeaf(C_CONST, type);
  e->constant.value = value;
  return e;
}

// For -5 the result is a C_UNOP with operator 0 over a C_CONST of 5, so code that looks for
// constants must expect two nodes. Zero takes the first branch and stays a plain constant.
// INT64_MIN gives the magnitude 9223372036854775808, one more than int64_t can hold.
Cexpr *CexprNewConst(int64_t value, Nimbratype *type) {
  if (value >= 0) return CexprNewRawConst(static_cast<uint64_t>(value), type);
  // Unsigned negation: the magnitude of INT64_MIN is representable only here.
  uint64_t magnitude = 0 - static_cast<uint64_t>(value);
  // Both nodes free their type in CexprFree, so the inner one needs its own copy; sharing the
  // pointer would free it twice.
  Cexpr *inner = CexprNewRawConst(magnitude, NimbratypeDeepCopy(type));
  return CexprNewUnop(0, inner, type);
}

// The literal is stored by plain struct assignment and later disposed of by FreePayload, so the
// caller must not dispose of its own lit after this call.
Cexpr *CexprNewFloatConst(FloatLit lit, Nimbratype *type) {
  Cexpr *e = NewLeaf(C_FLOATCONST, type);
  e->floatconst.lit = lit;
  return e;
}

Cexpr *CexprNewVar(int32_t id, Nimbratype *type) {
  Cexpr *e = NewLeaf(C_VAR, type);
  e->var.id = id;
  return e;
}

Cexpr *CexprNewDeref(Cexpr *arg, Nimbratype *type) {
  Cexpr *e = NewInner(C_DEREF, type, arg);
  e->deref.arg = arg;
  return e;
}

Cexpr *CexprNewAddrOf(Cexpr *arg, Nimbratype *type) {
  Cexpr *e = NewInner(C_ADDROF, type, arg);
  e->addrof.arg = arg;
  return e;
}

// No separate target type is stored: type is both the node's type and the type cast to, so
// changing e->type later changes the cast.
Cexpr *CexprNewCast(Cexpr *arg, Nimbratype *type) {
  Cexpr *e = NewInner(C_CAST, type, arg);
  e->cast.arg = arg;
  return e;
}

// op_type, one_type and arg_type stay null here. For ++ and -- they have to be filled in on the
// returned node, which then owns them: CopyPayload duplicates them and FreePayload releases them.
Cexpr *CexprNewUnop(int32_t op, Cexpr *arg, Nimbratype *type) {
  Cexpr *e = NewInner(C_UNOP, type, arg);
  e->unop.op = op;
  e->unop.arg = arg;
  return e;
}

// The origin comes from left alone, so a node for a + b points to a, not to the operator.
Cexpr *CexprNewBinop(int32_t op, Cexpr *left, Cexpr *right, Nimbratype *type) {
  Cexpr *e = NewInner(C_BINOP, type, left);
  e->binop.op = op;
  e->binop.left = left;
  e->binop.right = right;
  return e;
}

// Shares the field payload with CexprNewUnionField; only the kind tells the two apart. That is why
// the copy and release switches handle both kinds in one case.
Cexpr *CexprNewStructField(Cexpr *arg, int32_t field_id, Nimbratype *type) {
  Cexpr *e = NewInner(C_STRUCTFIELD, type, arg);
  e->field.arg = arg;
  e->field.field_id = field_id;
  return e;
}

Cexpr *CexprNewUnionField(Cexpr *arg, int32_t field_id, Nimbratype *type) {
  Cexpr *e = NewInner(C_UNIONFIELD, type, arg);
  e->field.arg = arg;
  e->field.field_id = field_id;
  return e;
}

// measured and type are freed separately, so they must be two different objects even when they
// describe the same type. With no operand to take an origin from, the node uses the current
// location.
Cexpr *CexprNewSizeof(Nimbratype *measured, Nimbratype *type) {
  Cexpr *e = NewLeaf(C_SIZEOF, type);
  e->size_of.measured = measured;
  return e;
}

Cexpr *CexprNewIndex(Cexpr *base, Cexpr *index, Nimbratype *type) {
  Cexpr *e = NewInner(C_INDEX, type, base);
  e->index.base = base;
  e->index.index = index;
  return e;
}

// A call without arguments may carry null args, which CopyPayload keeps null, and annot may be
// null as well. The origin is the callee's, so f(x) points to f.
Cexpr *CexprNewCall(Cexpr *callee, CexprList *args, Nimbratype *type, CexprCallAnnot *annot) {
  Cexpr *e = NewInner(C_CALL, type, callee);
  e->call.callee = callee;
  e->call.args = args;
  e->call.annot = annot;
  return e;
}

Cexpr *CexprNewCond(Cexpr *cond, Cexpr *then_expr, Cexpr *else_expr, Nimbratype *type) {
  Cexpr *e = NewInner(C_COND, type, cond);
  e->cond.cond = cond;
  e->cond.then_expr = then_expr;
  e->cond.else_expr = else_expr;
  return e;
}

// text is duplicated, unlike the pointers other constructors take over, so a literal or a
// short-lived buffer may be passed and the caller keeps its own string.
Cexpr *CexprNewString(const char *text, Nimbratype *type) {
  Cexpr *e = NewLeaf(C_STRINGLIT, type);
  e->str.text = xstrdup(text);
  return e;
}

// Built as a leaf because the initializer is not a Cexpr and offers no origin to copy. Only the
// pointer is kept, and type is owned as usual.
Cexpr *CexprNewCompoundLiteral(ParsedInitializer *init, Nimbratype *type) {
  Cexpr *e = NewLeaf(C_COMPOUND_LITERAL, type);
  e->compound.init = init;
  return e;
}

namespace {

// Zeroing the record leaves the union's pointers null, so the optional type slots read as absent
// until a constructor sets them. Kinds without an operator pass 0 as op.
CSimpleCommand *NewCommand(CSimpleCommandKind t, int32_t op) {
  CSimpleCommand *c = static_cast<CSimpleCommand *>(xmalloc(sizeof(CSimpleCommand)));
  memset(c, 0, sizeof(CSimpleCommand));
  c->t = t;
  c->op = op;
  return c;
}

}  // namespace

CSimpleCommand *CSimpleCommandNewSkip() { return NewCommand(C_Skip, 0); }

// target_type is freed apart from target, so it must not be the pointer held in target->type; pass
// a copy of that type instead.
CSimpleCommand *CSimpleCommandNewAssign(int32_t op, Cexpr *target, Cexpr *value,
                                        Nimbratype *op_type, Nimbratype *target_type) {
  CSimpleCommand *c = NewCommand(C_Assign, op);
  c->assign.target = target;
  c->assign.value = value;
  c->assign.op_type = op_type;
  c->assign.target_type = target_type;
  return c;
}

// op tells both direction and position: 1 stands for x++ and 2 for --x. The three types are owned
// one by one, so they must be separate objects even if they are equal.
CSimpleCommand *CSimpleCommandNewIncDec(int32_t op, Cexpr *target, Nimbratype *op_type,
                                        Nimbratype *one_type, Nimbratype *target_type) {
  CSimpleCommand *c = NewCommand(C_IncDec, op);
  c->incdec.target = target;
  c->incdec.op_type = op_type;
  c->incdec.one_type = one_type;
  c->incdec.target_type = target_type;
  return c;
}

CSimpleCommand *CSimpleCommandNewEval(Cexpr *expr) {
  CSimpleCommand *c = NewCommand(C_Eval, 0);
  c->eval.expr = expr;
  return c;
}

// ---- Deep copy and release ---------------------------------------------------

namespace {

// Copies the kind's payload into copy, whose head is already filled; false
// for an unknown kind.
bool CopyPayload(const Cexpr *e, Cexpr *copy) {
  // Recursion goes through CexprDeepCopy, so null operands stay null and stack use grows with the
  // nesting depth of the expression. Each pointer duplicated here needs its counterpart in
  // FreePayload, so a new kind has to be added to both switches.
  switch (e->t) {
    case C_CONST:
      copy->constant.value = e->constant.value;
      return true;
    case C_FLOATCONST:
      // Assigning the struct would leave two nodes owning the same literal text, and FreePayload
      // would then dispose of it twice.
      FloatLitCopy(&copy->floatconst.lit, &e->floatconst.lit);
      return true;
    case C_VAR:
      copy->var.id = e->var.id;
      return true;
    case C_DEREF:
      copy->deref.arg = CexprDeepCopy(e->deref.arg);
      return true;
    case C_ADDROF:
      copy->addrof.arg = CexprDeepCopy(e->addrof.arg);
      return true;
    case C_UNOP:
      copy->unop.op = e->unop.op;
      copy->unop.arg = CexprDeepCopy(e->unop.arg);
      copy->unop.op_type = NimbratypeDeepCopy(e->unop.op_type);
      copy->unop.one_type = NimbratypeDeepCopy(e->unop.one_type);
      copy->unop.arg_type = NimbratypeDeepCopy(e->unop.arg_type);
      return true;
    case C_BINOP:
      copy->binop.op = e->binop.op;
      copy->binop.left = CexprDeepCopy(e->binop.left);
      copy->binop.right = CexprDeepCopy(e->binop.right);
      return true;
    case C_CAST:
      copy->cast.arg = CexprDeepCopy(e->cast.arg);
      return true;
    case C_STRUCTFIELD:
    case C_UNIONFIELD:
      copy->field.arg = CexprDeepCopy(e->field.arg);
      copy->field.field_id = e->field.field_id;
      return true;
    case C_SIZEOF:
      copy->size_of.measured = NimbratypeDeepCopy(e->size_of.measured);
      return true;
    case C_INDEX:
      copy->index.base = CexprDeepCopy(e->index.base);
      copy->index.index = CexprDeepCopy(e->index.index);
      return true;
    case C_CALL:
      copy->call.callee = CexprDeepCopy(e->call.callee);
      // Guarded so that a null argument list stays null; the annotation chain needs no guard,
      // because its copy loop returns null for null.
      copy->call.args = e->call.args == nullptr ? nullptr : CexprListCopy(e->call.args);
      copy->call.annot = CexprCallAnnotCopy(e->call.annot);
      return true;
    case C_COND:
      copy->cond.cond = CexprDeepCopy(e->cond.cond);
      copy->cond.then_expr = CexprDeepCopy(e->cond.then_expr);
      copy->cond.else_expr = CexprDeepCopy(e->cond.else_expr);
      return true;
    case C_STRINGLIT:
      copy->str.text = xstrdup(e->str.text);
      return true;
    case C_COMPOUND_LITERAL:
      copy->compound.init = e->compound.init;  // shared: borrowed from the parse tree
      return true;
  }
  // Reached only when t matches no case. Nothing has been allocated for the payload by then, so
  // the caller can drop the copy with a plain free.
  return false;
}

// Releases the kind's payload; false for an unknown kind, before anything is
// released.
bool FreePayload(Cexpr *e) {
  // Handles the payload only; origin, label, type and the node itself are left to CexprFree.
  // Operands are freed recursively, so an operand shared by two parents would be released twice.
  switch (e->t) {
    case C_CONST:
    case C_VAR:
    case C_COMPOUND_LITERAL:  // the initializer is borrowed
      return true;
    case C_FLOATCONST:
      FloatLitDispose(&e->floatconst.lit);
      return true;
    case C_DEREF:
      CexprFree(e->deref.arg);
      return true;
    case C_ADDROF:
      CexprFree(e->addrof.arg);
      return true;
    case C_UNOP:
      CexprFree(e->unop.arg);
      NimbratypeFree(e->unop.op_type);
      NimbratypeFree(e->unop.one_type);
      NimbratypeFree(e->unop.arg_type);
      return true;
    case C_BINOP:
      CexprFree(e->binop.left);
      CexprFree(e->binop.right);
      return true;
    case C_CAST:
      CexprFree(e->cast.arg);
      return true;
    case C_STRUCTFIELD:
    case C_UNIONFIELD:
      CexprFree(e->field.arg);
      return true;
    case C_SIZEOF:
      NimbratypeFree(e->size_of.measured);
      return true;
    case C_INDEX:
      CexprFree(e->index.base);
      CexprFree(e->index.index);
      return true;
    case C_CALL:
      // Callee, arguments and annotation chain go together: the arguments through their list's
      // element rule, the annotations through the loop in CexprCallAnnotFree.
      CexprFree(e->call.callee);
      CexprListFree(e->call.args);
      CexprCallAnnotFree(e->call.annot);
      return true;
    case C_COND:
      CexprFree(e->cond.cond);
      CexprFree(e->cond.then_expr);
      CexprFree(e->cond.else_expr);
      return true;
    case C_STRINGLIT:
      free(e->str.text);
      return true;
  }
  return false;
}

}  // namespace

// The copy shares no owned memory with the source, so either can be changed or freed first. The
// compound-literal initializer is the one pointer both keep in common.
Cexpr *CexprDeepCopy(const Cexpr *expr) {
  if (expr == nullptr) return nullptr;
  Cexpr *copy = static_cast<Cexpr *>(xmalloc(sizeof(Cexpr)));
  memset(copy, 0, sizeof(Cexpr));
  copy->t = expr->t;
  if (!CopyPayload(expr, copy)) {
    // Only the bare record exists at this point, since label, origin and type are copied after the
    // payload has succeeded. The error message reads the kind from expr, as copy is already gone.
    free(copy);
    FatalSymexecError("unknown Cexpr type %d", static_cast<int>(expr->t));
  }
  copy->label = xstrdup(expr->label);
  copy->origin = xSourceLocationCopy(expr->origin);
  copy->type = NimbratypeDeepCopy(expr->type);
  return copy;
}

void CexprFree(Cexpr *expr) {
  if (expr == nullptr) return;
  // The kind is checked before anything is released, so a corrupt node is
  // reported intact.
  if (!FreePayload(expr)) {
    FatalSymexecError("CexprFree: unknown Cexpr type %d", static_cast<int>(expr->t));
  }
  // The payload is already gone here. These fields are common to all kinds, and the record goes
  // last because the lines before it still read from it.
  SourceLocationFree(expr->origin);
  free(expr->label);
  NimbratypeFree(expr->type);
  free(expr);
}

// Rebuilds the command through its constructors, so a field that a constructor does not take would
// be lost in the copy unless it is set here as well.
CSimpleCommand *CSimpleCommandDeepCopy(const CSimpleCommand *command) {
  if (command == nullptr) return nullptr;
  switch (command->t) {
    case C_Skip:
      return CSimpleCommandNewSkip();
    case C_Assign:
      // Each argument is a fresh copy that the constructor takes over. The copies do not depend on
      // one another, so the order in which C++ evaluates the arguments does not matter.
      return CSimpleCommandNewAssign(command->op, CexprDeepCopy(command->assign.target),
                                     CexprDeepCopy(command->assign.value),
                                     NimbratypeDeepCopy(command->assign.op_type),
                                     NimbratypeDeepCopy(command->assign.target_type));
    case C_IncDec:
      return CSimpleCommandNewIncDec(command->op, CexprDeepCopy(command->incdec.target),
                                     NimbratypeDeepCopy(command->incdec.op_type),
                                     NimbratypeDeepCopy(command->incdec.one_type),
                                     NimbratypeDeepCopy(command->incdec.target_type));
    case C_Eval:
      return CSimpleCommandNewEval(CexprDeepCopy(command->eval.expr));
  }
  // There is no return value after this call, so the function relies on FatalSymexecError not
  // coming back.
  FatalSymexecError("unknown CSimpleCommand type %d", static_cast<int>(command->t));
}

// Each case frees the record itself, so an unknown kind reaches the error below with nothing
// released.
void CSimpleCommandFree(CSimpleCommand *command) {
  if (command == nullptr) return;
  switch (command->t) {
    case C_Skip:
      free(command);
      return;
    case C_Assign:
      CexprFree(command->assign.target);
      CexprFree(command->assign.value);
      NimbratypeFree(command->assign.op_type);
      NimbratypeFree(command->assign.target_type);
      free(command);
      return;
    case C_IncDec:
      CexprFree(command->incdec.target);
      NimbratypeFree(command->incdec.op_type);
      NimbratypeFree(command->incdec.one_type);
      NimbratypeFree(command->incdec.target_type);
      free(command);
      return;
    case C_Eval:
      CexprFree(command->eval.expr);
      free(command);
      return;
  }
  FatalSymexecError("CSimpleCommandFree: unknown CSimpleCommand type %d",
                    static_cast<int>(command->t));
}

void CexprSetOrigin(Cexpr *expr, const SourceLocation *loc) {
  if (expr == nullptr) return;
  // Copied before the old origin is freed, because loc may be expr->origin itself; freeing first
  // would leave the copy reading released memory.
  SourceLocation *copy = xSourceLocationCopy(loc);
  SourceLocationFree(expr->origin);
  expr->origin = copy;
}

void CexprSetLocation(Cexpr *expr, const char *file, int32_t line, int32_t column) {
  if (expr == nullptr) return;
  // This temporary lives on the stack, which is enough because CexprSetOrigin stores a copy and
  // not its address.
  SourceLocation loc{file, line, column};
  CexprSetOrigin(expr, &loc);
}

// ---- Local-variable entries ----------------------------------------------------

CVarEntry *CVarEntryNew(int32_t id, void *value, Nimbratype *type) {
  return CVarEntryNewInit(id, value, type, nullptr);
}

// type passes to the entry, while value and init are only stored. The record is not zeroed, so a
// field added later has to be set here.
CVarEntry *CVarEntryNewInit(int32_t id, void *value, Nimbratype *type, ParsedInitializer *init) {
  CVarEntry *entry = static_cast<CVarEntry *>(xmalloc(sizeof(CVarEntry)));
  entry->id = id;
  entry->value = value;
  entry->type = type;
  entry->init = init;
  return entry;
}

// Leaves value and init alone. Cells that still point to this entry would dangle, so it may be
// freed only once no list uses it.
void CVarEntryFree(CVarEntry *entry) {
  if (entry == nullptr) return;
  NimbratypeFree(entry->type);
  free(entry);
}

CVarEntryList *CVarEntryListEmpty() { return nullptr; }

// The new cell becomes the head, so adding entry 1 and then entry 2 gives 2, 1. The old list
// becomes the tail and is not copied, so several lists may end in the same cells.
CVarEntryList *CVarEntryListCons(CVarEntry *entry, CVarEntryList *list) {
  CVarEntryList *cell = static_cast<CVarEntryList *>(xmalloc(sizeof(CVarEntryList)));
  cell->entry = entry;
  cell->next = list;
  return cell;
}

// Walks all of first to find its last cell, so the cost depends on the length of first and not of
// second.
CVarEntryList *CVarEntryListConcat(CVarEntryList *first, CVarEntryList *second) {
  if (first == nullptr) return second;
  CVarEntryList *last = first;
  while (last->next != nullptr) last = last->next;
  // Changes first in place: joining 1, 2 with 3 gives 1, 2, 3 without new cells. second must not
  // be part of first, or the chain would become a loop, and its cells must not be freed separately
  // afterwards.
  last->next = second;
  return first;
}

// Entries survive this call. Cells that another list still uses as its tail must not be passed in,
// because every cell reached is freed.
void CVarEntryListShellFree(CVarEntryList *list) {
  while (list != nullptr) {
    CVarEntryList *next = list->next;
    free(list);
    list = next;
  }
}

// ---- Holders -------------------------------------------------------------------

CexprHolder *CexprHolderNew(void *user, Cexpr *expr) {
  CexprHolder *holder = static_cast<CexprHolder *>(xmalloc(sizeof(CexprHolder)));
  // Stored for the caller and not released by CexprHolderFree, so whoever sets it must clean up
  // what it points to.
  holder->user = user;
  holder->expr = expr;
  return holder;
}

void CexprHolderFree(CexprHolder *holder) {
  if (holder == nullptr) return;
  CexprFree(holder->expr);
  free(holder);
}

// Released from the back, as a recursive release of "the rest first" would,
// but without recursion so that a long list cannot exhaust the stack.
void CexprHolderListFree(CexprHolderList *list) {
  // Reverses the existing cells in place, so list must not be used after this. For holders A, B, C
  // the loop below frees C, then B, then A.
  CexprHolderList *reversed = list_scheme::ReverseNodes(list);
  while (reversed != nullptr) {
    CexprHolderList *next = reversed->next;
    // The holder is freed before its cell, since the pointer to it is read from that cell.
    CexprHolderFree(reversed->holder);
    free(reversed);
    reversed = next;
  }
}

namespace {

// The statement pieces of the front end hold these forms and release them
// through the releasers installed here.
[[maybe_unused]] const bool kPieceReleasersInstalled =
    (PartialStmtSetCexprFree(CexprFree), PartialStmtSetSimpleCommandFree(CSimpleCommandFree), true);

}  // namespace
