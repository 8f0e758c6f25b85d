// Typed internal expressions: a checked C expression that keeps the front
// end's CTypes. The statement checks build one to check an expression and
// release it at once.
//
// Ownership: a node owns its operands, texts, argument list and one
// reference on each CType it holds; environment records (ProgVar, FieldInfo,
// EnumeratorInfo), call annotations and compound-literal initializers are
// borrowed.
#pragma once

#include <cstdint>

struct CType;
struct ProgVar;
struct FieldInfo;
struct EnumeratorInfo;
struct ParsedInitializer;
struct InternalExprList;

enum InternalExprKind : int32_t {
  IE_INT = 0,            // int_value
  IE_FLOAT = 1,          // text
  IE_STRING = 2,         // text
  IE_VAR = 3,            // var
  IE_BINOP = 4,          // binop.op, .left, .right
  IE_UNOP = 5,           // unop.op, .operand
  IE_CAST = 6,           // cast.target, .operand
  IE_CALL = 7,           // call.callee, .args, .annot
  IE_DEREF = 8,          // operand
  IE_ADDRESS = 9,        // operand
  IE_SIZEOF = 10,        // measured
  IE_INDEX = 11,         // index.base, .index
  IE_MEMBER = 12,        // member.operand, .field
  IE_PTR_MEMBER = 13,    // member.operand, .field
  IE_ENUMERATOR = 14,    // enumerator
  IE_CONDITIONAL = 15,   // cond.cond, .then_expr, .else_expr
  IE_COMPOUND_LIT = 16,  // init
};

struct InternalExpr {
  int32_t kind;
  union {
    uint64_t int_value;
    char *text;
    ProgVar *var;
    struct { int32_t op; InternalExpr *left; InternalExpr *right; } binop;
    struct { int32_t op; InternalExpr *operand; } unop;
    struct { CType *target; InternalExpr *operand; } cast;
    struct {
      InternalExpr *callee;
      InternalExprList *args;
      void *annot;  // checked form of the call's first annotation (borrowed)
    } call;
    InternalExpr *operand;
    CType *measured;
    struct { InternalExpr *base; InternalExpr *index; } index;
    struct { InternalExpr *operand; FieldInfo *field; } member;
    EnumeratorInfo *enumerator;
    struct { InternalExpr *cond; InternalExpr *then_expr; InternalExpr *else_expr; } cond;
    ParsedInitializer *init;
  };
  CType *type;  // one reference
};

// Cells {expression, next}; null is the empty list.
struct InternalExprList {
  InternalExpr *expr;
  InternalExprList *next;
};

// Constructors: a zeroed node of the kind with its payload (taken over; a
// CType gains one reference). The node's own type is set by the caller
// through InternalExprSetType.
InternalExpr *InternalExprInt(uint64_t value);
InternalExpr *InternalExprFloat(char *text);
InternalExpr *InternalExprString(char *text);
InternalExpr *InternalExprVar(ProgVar *var);
InternalExpr *InternalExprBinop(int32_t op, InternalExpr *left, InternalExpr *right);
InternalExpr *InternalExprUnop(int32_t op, InternalExpr *operand);
InternalExpr *InternalExprCast(CType *target, InternalExpr *operand);
InternalExpr *InternalExprCall(InternalExpr *callee, InternalExprList *args, void *annot);
InternalExpr *InternalExprDeref(InternalExpr *operand);
InternalExpr *InternalExprAddress(InternalExpr *operand);
InternalExpr *InternalExprSizeof(CType *measured);
InternalExpr *InternalExprIndex(InternalExpr *base, InternalExpr *index);
InternalExpr *InternalExprMember(InternalExpr *operand, FieldInfo *field);
InternalExpr *InternalExprPtrMember(InternalExpr *operand, FieldInfo *field);
InternalExpr *InternalExprEnumerator(EnumeratorInfo *enumerator);
InternalExpr *InternalExprConditional(InternalExpr *cond, InternalExpr *then_expr,
                                      InternalExpr *else_expr);
InternalExpr *InternalExprCompoundLiteral(ParsedInitializer *init);
// Replaces the node's type by a new reference on type.
void InternalExprSetType(InternalExpr *e, CType *type);

InternalExprList *InternalExprListCons(InternalExpr *expr, InternalExprList *rest);
void InternalExprListFree(InternalExprList *list);  // the cells and their expressions

// Null is ignored. Borrowed records, call annotations and initializers stay.
void InternalExprFree(InternalExpr *e);
