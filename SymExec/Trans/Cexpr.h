// Cexpr and CSimpleCommand: the typed C expressions and expression-statement
// commands that the symbolic executor evaluates and runs, with the small
// records that travel with them (argument lists, call-site annotations,
// local-variable entries, holders) and their printers.
//
// Ownership: every node owns its operands, its type, its origin and its
// label; constructors take over what they are given, copies are deep, and
// releases accept null. The one exception is C_COMPOUND_LITERAL: it borrows
// the literal's ParsedInitializer from the parse tree of the statement piece
// it was lowered from. Copies share that initializer and no release frees it,
// so a Cexpr that holds one, and every copy of it, must not outlive the
// statement piece whose parse tree owns the initializer.
//
// Unknown kinds are fatal symexec errors naming the operation.
#pragma once

#include <cstdint>
#include <cstdio>

#include "common/diag.h"
#include "compiler/real_lit.h"

struct Nimbratype;
struct ParsedAssertion;
struct ParsedInitializer;
struct PolyType;
struct StringList;
struct SymbolEnv;

struct CexprList;
struct CexprCallAnnot;

// Operator codes are the parser's: ParsedBinOp 0-17, ParsedUnOp 0-7
// (frontend/parse_tree.h).
enum CexprKind : int32_t {
  C_CONST = 0,             // constant.value (the magnitude; negatives are a C_UNOP negation)
  C_FLOATCONST = 1,        // floatconst.lit
  C_VAR = 2,               // var.id (ProgVar id)
  C_DEREF = 3,             // deref.arg
  C_ADDROF = 4,            // addrof.arg
  C_UNOP = 5,              // unop.op, unop.arg, unop.op_type, unop.one_type, unop.arg_type
  C_BINOP = 6,             // binop.op, binop.left, binop.right
  C_CAST = 7,              // cast.arg (the target is the node's type)
  C_STRUCTFIELD = 8,       // field.arg, field.field_id
  C_UNIONFIELD = 9,        // field.arg, field.field_id
  C_SIZEOF = 10,           // size_of.measured; the node's type is the size kind
  C_INDEX = 11,            // index.base, index.index
  C_CALL = 12,             // call.callee, call.args, call.annot (may be null)
  C_COND = 13,             // cond.cond, cond.then_expr, cond.else_expr
  C_STRINGLIT = 14,        // str.text
  C_COMPOUND_LITERAL = 15, // compound.init (borrowed, see the header comment)
};

struct Cexpr {
  char *label;  // the where-name of a call argument, or null
  CexprKind t;
  SourceLocation *origin;  // may be null
  Nimbratype *type;
  union {
    struct { uint64_t value; } constant;
    struct { FloatLit lit; } floatconst;
    struct { int32_t id; } var;
    struct { Cexpr *arg; } deref;
    struct { Cexpr *arg; } addrof;
    // For ++ and --: the type the step is computed in, the type of the
    // constant one and the operand's own type; null for the other operators.
    struct {
      int32_t op;
      Cexpr *arg;
      Nimbratype *op_type;
      Nimbratype *one_type;
      Nimbratype *arg_type;
    } unop;
    struct { int32_t op; Cexpr *left; Cexpr *right; } binop;
    struct { Cexpr *arg; } cast;
    struct { Cexpr *arg; int32_t field_id; } field;
    struct { Nimbratype *measured; } size_of;
    struct { Cexpr *base; Cexpr *index; } index;
    struct { Cexpr *callee; CexprList *args; CexprCallAnnot *annot; } call;
    struct { Cexpr *cond; Cexpr *then_expr; Cexpr *else_expr; } cond;
    struct { char *text; } str;
    struct { ParsedInitializer *init; } compound;
  };
};

enum CSimpleCommandKind : int32_t {
  C_Skip = 0,    // nothing
  C_Assign = 1,  // op (ParsedAssignOp), assign.*
  C_IncDec = 2,  // op (0 ++x, 1 x++, 2 --x, 3 x--), incdec.*
  C_Eval = 3,    // eval.expr
};

// The optional types are null exactly when the checked command left the
// matching slot empty (an assignment needing no conversion, a pointer step).
struct CSimpleCommand {
  CSimpleCommandKind t;
  int32_t op;
  union {
    struct {
      Cexpr *target;
      Cexpr *value;
      Nimbratype *op_type;      // the type a compound assignment computes in
      Nimbratype *target_type;  // the target's own type
    } assign;
    struct {
      Cexpr *target;
      Nimbratype *op_type;
      Nimbratype *one_type;
      Nimbratype *target_type;
    } incdec;
    struct { Cexpr *expr; } eval;
  };
};

// ---- Lists (the head/tail list scheme; each owns its elements) -----------

struct CexprListNode {
  Cexpr *data;
  CexprListNode *next;
};
struct CexprList {
  CexprListNode *head;
  CexprListNode *tail;
};

struct CexprTypeArgListNode {
  char *name;
  PolyType *type;
  CexprTypeArgListNode *next;
};
struct CexprTypeArgList {
  CexprTypeArgListNode *head;
  CexprTypeArgListNode *tail;
};

struct CexprWithArgListNode {
  char *name;
  PolyType *type;
  ParsedAssertion *value;
  CexprWithArgListNode *next;
};
struct CexprWithArgList {
  CexprWithArgListNode *head;
  CexprWithArgListNode *tail;
};

bool CexprListIsEmpty(const CexprList *list);
int32_t CexprListLength(const CexprList *list);
CexprList *CexprListNew();
CexprList *CexprListPrepend(Cexpr *expr, CexprList *list);
CexprList *CexprListPrependNode(CexprListNode *node, CexprList *list);
CexprList *CexprListAppend(Cexpr *expr, CexprList *list);
CexprList *CexprListAppendNode(CexprListNode *node, CexprList *list);
void CexprListRemoveNode(CexprList *list, CexprListNode *node);
void CexprListNodeFree(CexprListNode *node);
CexprList *CexprListConcat(CexprList *first, CexprList *second);
CexprList *CexprListReverse(CexprList *list);
CexprList *CexprListCopy(const CexprList *list);
CexprListNode *CexprListNodeCopy(const CexprListNode *node);
void CexprListFree(CexprList *list);

bool CexprTypeArgListIsEmpty(const CexprTypeArgList *list);
int32_t CexprTypeArgListLength(const CexprTypeArgList *list);
CexprTypeArgList *CexprTypeArgListNew();
CexprTypeArgList *CexprTypeArgListPrepend(char *name, PolyType *type, CexprTypeArgList *list);
CexprTypeArgList *CexprTypeArgListPrependNode(CexprTypeArgListNode *node,
                                              CexprTypeArgList *list);
CexprTypeArgList *CexprTypeArgListAppend(char *name, PolyType *type, CexprTypeArgList *list);
CexprTypeArgList *CexprTypeArgListAppendNode(CexprTypeArgListNode *node, CexprTypeArgList *list);
void CexprTypeArgListRemoveNode(CexprTypeArgList *list, CexprTypeArgListNode *node);
void CexprTypeArgListNodeFree(CexprTypeArgListNode *node);
CexprTypeArgList *CexprTypeArgListConcat(CexprTypeArgList *first, CexprTypeArgList *second);
CexprTypeArgList *CexprTypeArgListReverse(CexprTypeArgList *list);
CexprTypeArgList *CexprTypeArgListCopy(const CexprTypeArgList *list);
CexprTypeArgListNode *CexprTypeArgListNodeCopy(const CexprTypeArgListNode *node);
void CexprTypeArgListFree(CexprTypeArgList *list);

bool CexprWithArgListIsEmpty(const CexprWithArgList *list);
int32_t CexprWithArgListLength(const CexprWithArgList *list);
CexprWithArgList *CexprWithArgListNew();
CexprWithArgList *CexprWithArgListPrepend(char *name, PolyType *type, ParsedAssertion *value,
                                          CexprWithArgList *list);
CexprWithArgList *CexprWithArgListPrependNode(CexprWithArgListNode *node,
                                              CexprWithArgList *list);
CexprWithArgList *CexprWithArgListAppend(char *name, PolyType *type, ParsedAssertion *value,
                                         CexprWithArgList *list);
CexprWithArgList *CexprWithArgListAppendNode(CexprWithArgListNode *node, CexprWithArgList *list);
void CexprWithArgListRemoveNode(CexprWithArgList *list, CexprWithArgListNode *node);
void CexprWithArgListNodeFree(CexprWithArgListNode *node);
CexprWithArgList *CexprWithArgListConcat(CexprWithArgList *first, CexprWithArgList *second);
CexprWithArgList *CexprWithArgListReverse(CexprWithArgList *list);
CexprWithArgList *CexprWithArgListCopy(const CexprWithArgList *list);
CexprWithArgListNode *CexprWithArgListNodeCopy(const CexprWithArgListNode *node);
void CexprWithArgListFree(CexprWithArgList *list);

// ---- Call-site annotations -------------------------------------------------

// One `where` clause of a C_CALL; owns everything it points to.
struct CexprCallAnnot {
  char *caller_spec_name;  // the caller's specification it applies under; null: all
  CexprTypeArgList *type_args;
  CexprWithArgList *with_args;
  char *spec_name;  // the callee specification to use
  char *mark_name;
  StringList *by_names;
  StringList *branch_selectors;
  CexprCallAnnot *next;
};

// A clause with no caller-specification name; takes over its arguments.
CexprCallAnnot *CexprCallAnnotNew(CexprTypeArgList *type_args, CexprWithArgList *with_args,
                                  char *spec_name, char *mark_name, StringList *by_names,
                                  StringList *branch_selectors, CexprCallAnnot *next);
CexprCallAnnot *CexprCallAnnotCopy(const CexprCallAnnot *chain);  // the whole chain
void CexprCallAnnotFree(CexprCallAnnot *chain);                   // the whole chain

// ---- Constructors ----------------------------------------------------------
// Every node starts without label; its origin is a copy of the first
// operand's origin for nodes with operands, else of the current location.

Cexpr *CexprNewRawConst(uint64_t value, Nimbratype *type);
// A negative value becomes the negation of the constant of its magnitude; the
// inner constant gets a copy of the type.
Cexpr *CexprNewConst(int64_t value, Nimbratype *type);
Cexpr *CexprNewFloatConst(FloatLit lit, Nimbratype *type);  // takes over lit's text
Cexpr *CexprNewVar(int32_t id, Nimbratype *type);
Cexpr *CexprNewDeref(Cexpr *arg, Nimbratype *type);
Cexpr *CexprNewAddrOf(Cexpr *arg, Nimbratype *type);
Cexpr *CexprNewCast(Cexpr *arg, Nimbratype *type);
Cexpr *CexprNewUnop(int32_t op, Cexpr *arg, Nimbratype *type);
Cexpr *CexprNewBinop(int32_t op, Cexpr *left, Cexpr *right, Nimbratype *type);
Cexpr *CexprNewStructField(Cexpr *arg, int32_t field_id, Nimbratype *type);
Cexpr *CexprNewUnionField(Cexpr *arg, int32_t field_id, Nimbratype *type);
Cexpr *CexprNewSizeof(Nimbratype *measured, Nimbratype *type);
Cexpr *CexprNewIndex(Cexpr *base, Cexpr *index, Nimbratype *type);
Cexpr *CexprNewCall(Cexpr *callee, CexprList *args, Nimbratype *type, CexprCallAnnot *annot);
Cexpr *CexprNewCond(Cexpr *cond, Cexpr *then_expr, Cexpr *else_expr, Nimbratype *type);
Cexpr *CexprNewString(const char *text, Nimbratype *type);  // copies text
Cexpr *CexprNewCompoundLiteral(ParsedInitializer *init, Nimbratype *type);  // borrows init

CSimpleCommand *CSimpleCommandNewSkip();
CSimpleCommand *CSimpleCommandNewAssign(int32_t op, Cexpr *target, Cexpr *value,
                                        Nimbratype *op_type, Nimbratype *target_type);
CSimpleCommand *CSimpleCommandNewIncDec(int32_t op, Cexpr *target, Nimbratype *op_type,
                                        Nimbratype *one_type, Nimbratype *target_type);
CSimpleCommand *CSimpleCommandNewEval(Cexpr *expr);

// ---- Copy, release, locations ----------------------------------------------

Cexpr *CexprDeepCopy(const Cexpr *expr);  // null gives null
void CexprFree(Cexpr *expr);              // null is fine
CSimpleCommand *CSimpleCommandDeepCopy(const CSimpleCommand *command);
void CSimpleCommandFree(CSimpleCommand *command);
// Replaces the origin by a copy of loc (none for null).
void CexprSetOrigin(Cexpr *expr, const SourceLocation *loc);
void CexprSetLocation(Cexpr *expr, const char *file, int32_t line, int32_t column);

// ---- Local-variable entries ------------------------------------------------

// A local variable handed to the executor. The value slot is the executor's:
// empty at creation, and cleared by the executor before the entry is freed.
struct CVarEntry {
  int32_t id;  // ProgVar id
  void *value;
  Nimbratype *type;         // owned
  ParsedInitializer *init;  // borrowed, may be null
};

// A plain chain built by prepending; null is the empty list. Cells do not own
// their entries (execution-state frames share them).
struct CVarEntryList {
  CVarEntry *entry;
  CVarEntryList *next;
};

CVarEntry *CVarEntryNew(int32_t id, void *value, Nimbratype *type);
CVarEntry *CVarEntryNewInit(int32_t id, void *value, Nimbratype *type, ParsedInitializer *init);
void CVarEntryFree(CVarEntry *entry);  // the type and the record; null is fine
CVarEntryList *CVarEntryListEmpty();
CVarEntryList *CVarEntryListCons(CVarEntry *entry, CVarEntryList *list);
// Appends second at the end of first; returns first (second when first is empty).
CVarEntryList *CVarEntryListConcat(CVarEntryList *first, CVarEntryList *second);
void CVarEntryListShellFree(CVarEntryList *list);  // the cells only

// ---- Holders ---------------------------------------------------------------

// The first field belongs to its user (the executor's inline-assembly model).
struct CexprHolder {
  void *user;
  Cexpr *expr;  // owned
};

struct CexprHolderList {
  CexprHolder *holder;
  CexprHolderList *next;
};

CexprHolder *CexprHolderNew(void *user, Cexpr *expr);
void CexprHolderFree(CexprHolder *holder);        // its Cexpr and the record
void CexprHolderListFree(CexprHolderList *list);  // every holder and cell

// ---- Lowering of checked trees ---------------------------------------------

struct ParsedExpr;
struct ParsedCommand;
struct InternalExpr;

// Lowering of a checked expression or command into the executor's forms.
Cexpr *ParsedExprToCexpr(ParsedExpr *expr, SymbolEnv *env);
CSimpleCommand *ParsedCommandToCSimpleCommand(ParsedCommand *command, SymbolEnv *env);
// Lowering of an elaborated internal expression.
Cexpr *PS_ExprTrans(InternalExpr *expr);

struct PreparedCallAnnotation;
// Lowering of a prepared call-annotation chain (assertions/lower_spec.h), one
// clause per record: the type and With arguments are prepended, so the lists
// hold them in reverse order of writing; names, name lists and values are
// copied. Null gives null.
CexprCallAnnot *PS_CallAnnotTrans(const PreparedCallAnnotation *checked);

// ---- Printers (debug forms; see also semantics/nimbratype_print.h) ---------

// C-like text; types are written with NimbratypeBaseToString. env may be
// null; a variable or field it does not know prints as "<unknown var:%d>" or
// "<unknown field:%d>".
void CexprPrint(const Cexpr *expr, SymbolEnv *env, FILE *out);
void CexprPrintStdout(const Cexpr *expr, SymbolEnv *env);
// Spellings of C operator codes; other codes write nothing.
void CUnOpPrint(int32_t op, FILE *out);
void CBinOpPrint(int32_t op, FILE *out);
