// Logic terms: ExprVal and ExprValList.
//
// A term is a plain owned tree: every subterm has one owner, constructors
// take over every pointer they are given (and validate no operator code or
// id), sharing is by deep copy, and a term is freed with its whole subtree.
// Integers are mathematical: an EXPR_VAL_CONST holds a magnitude and a
// negative integer is EXPR_UNOP_NEG of its magnitude. A logic variable is an
// EXPR_VAL_APP with two empty lists; storage types inside terms are owned
// copies that no type substitution reaches.
//
// A null ExprValList is the empty list for every operation except
// ExprValListEqual, which tells null from an empty header; operations that
// build or copy a list always return a header.
#pragma once

#include <cstdint>
#include <cstdio>

#include "assertions/logic_ref.h"
#include "assertions/poly_type.h"
#include "compiler/real_lit.h"

struct Nimbratype;
struct PolyType;
struct PolyTypeList;
struct StoreCType;
struct ExprValList;

enum ExprValTag : uint32_t {
  EXPR_VAL_CONST = 0,        // const_value (a magnitude)
  EXPR_VAL_FLOAT_CONST = 1,  // float_value, held by value
  EXPR_VAL_REAL_LIT = 2,     // real
  EXPR_VAL_SIZEOF = 3,       // size_type: the byte size of that storage type
  EXPR_VAL_FIELD_ADDR = 4,   // field_addr.base, field_addr.field_id
  EXPR_VAL_PTR_OFFSET = 5,   // ptr_offset.base, .index, .element
  EXPR_VAL_UNOP = 6,         // unop.op, unop.operand
  EXPR_VAL_BINOP = 7,        // binop.op, binop.left, binop.right
  EXPR_VAL_APP = 8,          // app.ref, app.type_args, app.args
  EXPR_VAL_INDEX = 9,        // index.list, index.index: element access l[i]
  EXPR_VAL_TIME_COST = 10,   // none: "__time_cost"
  EXPR_VAL_STRING_LIT = 11,  // string_text (may be null)
};

enum ExprValUnop : int32_t {
  EXPR_UNOP_NEG = 0,
  EXPR_UNOP_BNOT = 1,
  EXPR_UNOP_NOT = 2,
};

// Codes 5 to 9 are the bitwise and shift operators.
enum ExprValBinop : int32_t {
  EXPR_BINOP_ADD = 0,
  EXPR_BINOP_SUB = 1,
  EXPR_BINOP_MUL = 2,
  EXPR_BINOP_DIV = 3,
  EXPR_BINOP_MOD = 4,
  EXPR_BINOP_AND = 5,
  EXPR_BINOP_OR = 6,
  EXPR_BINOP_XOR = 7,
  EXPR_BINOP_SHL = 8,
  EXPR_BINOP_SHR = 9,
};

// Every pointer below is owned.
struct ExprVal {
  uint32_t tag;  // an ExprValTag
  union {
    uint64_t const_value;
    FloatValue float_value;
    RealLit *real;
    StoreCType *size_type;
    struct {
      ExprVal *base;
      int32_t field_id;
    } field_addr;
    struct {
      ExprVal *base;
      ExprVal *index;
      StoreCType *element;
    } ptr_offset;
    struct {
      int32_t op;
      ExprVal *operand;
    } unop;
    struct {
      int32_t op;
      ExprVal *left;
      ExprVal *right;
    } binop;
    struct {
      LogicVarRef ref;
      PolyTypeList *type_args;
      ExprValList *args;
    } app;
    struct {
      ExprVal *list;
      ExprVal *index;
    } index;
    char *string_text;
  };
};

struct ExprValListNode {
  ExprVal *value;  // owned
  ExprValListNode *next;
};

struct ExprValList {
  ExprValListNode *head;  // null when empty
  ExprValListNode *tail;  // null when empty
};

// A bare variable in the caller's storage, for a term that is only read (a
// substitution pattern, a value that is copied in): its lists are the empty
// headers beside it. It owns nothing, is never freed and is not copied.
struct ExprValStackVar {
  ExprVal term;
  PolyTypeList no_type_args;
  ExprValList no_args;
};

// What ExprValVisitChildren met at a node.
enum ExprValChildWalk : uint32_t {
  EXPR_VAL_WALK_DONE = 0,     // a leaf, or an inner node whose child slots were all visited
  EXPR_VAL_WALK_APP = 1,      // an application: its lists are left to the caller
  EXPR_VAL_WALK_UNKNOWN = 2,  // an unknown tag: the caller raises its own fatal
};

// The one walk over the expression children of a node that is not an application, in
// field order; shared by the substitutions, the occurrence test and the binder traversals.
// `visit` receives each child slot by reference, so it may replace the child.
template <typename Term, typename Visit>
ExprValChildWalk ExprValVisitChildren(Term *term, Visit &&visit) {
  switch (static_cast<ExprValTag>(term->tag)) {
    case EXPR_VAL_CONST:
    case EXPR_VAL_FLOAT_CONST:
    case EXPR_VAL_REAL_LIT:
    case EXPR_VAL_SIZEOF:
    case EXPR_VAL_TIME_COST:
    case EXPR_VAL_STRING_LIT:
      return EXPR_VAL_WALK_DONE;
    case EXPR_VAL_FIELD_ADDR:
      visit(term->field_addr.base);
      return EXPR_VAL_WALK_DONE;
    case EXPR_VAL_PTR_OFFSET:
      visit(term->ptr_offset.base);
      visit(term->ptr_offset.index);
      return EXPR_VAL_WALK_DONE;
    case EXPR_VAL_INDEX:
      visit(term->index.list);
      visit(term->index.index);
      return EXPR_VAL_WALK_DONE;
    case EXPR_VAL_UNOP:
      visit(term->unop.operand);
      return EXPR_VAL_WALK_DONE;
    case EXPR_VAL_BINOP:
      visit(term->binop.left);
      visit(term->binop.right);
      return EXPR_VAL_WALK_DONE;
    case EXPR_VAL_APP:
      return EXPR_VAL_WALK_APP;
  }
  return EXPR_VAL_WALK_UNKNOWN;
}

// ---- The reals-used flag ---------------------------------------------------
// Set when a floating constant or a real literal term is built (copies leave
// it alone); the proof-file writers read it to import the real numbers.

bool ExprValRealsUsed();
void ExprValRealsUsedReset();

// ---- Constructors ----------------------------------------------------------

ExprVal *ExprValNewConst(uint64_t value);
ExprVal *ExprValNewFloatConst(const FloatValue *value);  // copies the value
ExprVal *ExprValNewRealLit(RealLit *lit);
ExprVal *ExprValNewSizeOf(Nimbratype *type);  // converted, then freed
ExprVal *ExprValNewSizeOfStore(StoreCType *type);
ExprVal *ExprValNewFieldAddr(ExprVal *base, int32_t field_id);
// The element Nimbratype is converted to a StoreCType and freed.
ExprVal *ExprValNewPtrOffset(ExprVal *base, ExprVal *index, Nimbratype *element);
// Merges with a base that is an offset of an equal element type, so repeated
// arithmetic on one array stays one offset with a summed index.
ExprVal *ExprValNewPtrOffsetStore(ExprVal *base, ExprVal *index, StoreCType *element);
ExprVal *ExprValNewUnop(int32_t op, ExprVal *operand);
ExprVal *ExprValNewBinop(int32_t op, ExprVal *left, ExprVal *right);
ExprVal *ExprValNewVar(int32_t id);  // with two new empty lists
ExprVal *ExprValNewApp(int32_t id, PolyTypeList *type_args, ExprValList *args);
ExprVal *ExprValNewRefApp(LogicVarRef ref, PolyTypeList *type_args, ExprValList *args);
ExprVal *ExprValNewIndex(ExprVal *list, ExprVal *index);
ExprVal *ExprValNewTimeCost();
ExprVal *ExprValNewStringLit(const char *text);  // copies text; null stays null

// ---- Term operations -------------------------------------------------------

ExprVal *ExprValDeepCopy(const ExprVal *term);  // null gives null
void ExprValFree(ExprVal *term);                // null is ignored
void ExprValFreeCallback(void *term);
bool ExprValEqual(const ExprVal *a, const ExprVal *b);  // structural; no normalisation
// In place; pattern and replacement are only read. Returns the new root. An
// argument-free application pattern whose head matches an application
// re-heads it: f by (g a) in (f x y) gives (g a x y).
ExprVal *ExprValSubst(ExprVal *term, const ExprVal *pattern, const ExprVal *replacement);
// Looks through subterms, not into type arguments, storage types or texts.
bool ExprValContains(const ExprVal *term, const ExprVal *pattern);
// Substitutes a PolyType inside every type-argument list, in place.
ExprVal *ExprValSubstPolyType(ExprVal *term, const PolyType *pattern, const PolyType *replacement);
char *ExprValFloatText(const ExprVal *term);  // null unless a floating constant
void ExprValFloatPrint(const ExprVal *term, FILE *out);
bool ExprBinopIsBitwise(int32_t op);

// ---- Lists -----------------------------------------------------------------

ExprValList *ExprValListNew();
// Fills v and returns its term.
const ExprVal *ExprValStackVarInit(ExprValStackVar *v, LogicVarRef ref);
bool ExprValListIsEmpty(const ExprValList *list);
int32_t ExprValListLength(const ExprValList *list);
ExprValList *ExprValListPrepend(ExprVal *term, ExprValList *list);
ExprValList *ExprValListAppend(ExprVal *term, ExprValList *list);
ExprValList *ExprValListPrependNode(ExprValListNode *node, ExprValList *list);
ExprValList *ExprValListAppendNode(ExprValListNode *node, ExprValList *list);
void ExprValListRemoveNode(ExprValList *list, ExprValListNode *node);
ExprValListNode *ExprValListNodeCopy(const ExprValListNode *node);
void ExprValListNodeFree(ExprValListNode *node);
// Consumes the second header (and an empty first one).
ExprValList *ExprValListConcat(ExprValList *first, ExprValList *second);
ExprValList *ExprValListReverse(ExprValList *list);
ExprValList *ExprValListDeepCopy(const ExprValList *list);
void ExprValListFree(ExprValList *list);
bool ExprValListEqual(const ExprValList *a, const ExprValList *b);
ExprValList *ExprValListSubst(ExprValList *list, const ExprVal *pattern,
                              const ExprVal *replacement);
bool ExprValListContains(const ExprValListNode *first, const ExprVal *pattern);
void ExprValListSubstPolyType(ExprValList *list, const PolyType *pattern,
                              const PolyType *replacement);
