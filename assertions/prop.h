// Pure propositions (Prop) and separation atoms (Sep) with their lists.
//
// Both are owned trees in the style of ExprVal: constructors take over their
// arguments, copies are deep (only the CoreType of a quantifier's binder is
// shared, by reference count), release frees the whole tree. A quantifier
// binds one term variable, referred to in its body by the bound reference of
// index 0 (outer quantifiers count up from there); the binder's name serves
// printing only and takes no part in equality.
//
// PropList and SepList are headerless: a list is a pointer to its first node
// and null is the empty list (for atoms, the empty heap "emp").
#pragma once

#include <cstdint>

#include "assertions/binder.h"
#include "assertions/expr_val.h"
#include "assertions/logic_ref.h"

struct Atype;
struct CoreType;
struct Nimbratype;
struct PolyType;
struct PolyTypeList;
struct StoreCType;

enum PropKind : uint32_t {
  PROP_KIND_TRUE = 0,
  PROP_KIND_FALSE = 1,
  PROP_KIND_UNARY = 2,    // unary.op (PropUnop), unary.operand
  PROP_KIND_BINARY = 3,   // binary.op (PropBinop), binary.left, binary.right
  PROP_KIND_PTR = 4,      // ptr.op (PropPtrOp), ptr.term
  PROP_KIND_COMPARE = 5,  // compare.op (PropCompareOp), compare.left, compare.right
  PROP_KIND_QUANT = 6,    // quant.op (PropQuantOp), quant.binder (a term binder), quant.body
  PROP_KIND_PRED = 7,     // pred.ref, pred.type_args, pred.args
};

enum PropUnop : int32_t {
  PROP_NOT = 0,
};

enum PropBinop : int32_t {
  PROP_AND = 0,
  PROP_OR = 1,
  PROP_IMPLY = 2,
  PROP_IFF = 3,
};

enum PropPtrOp : int32_t {
  PROP_NOT_NULL = 0,
  PROP_MAYBE_NULL = 1,
  PROP_IS_NULL = 2,
};

enum PropCompareOp : int32_t {
  PROP_LE = 0,
  PROP_GE = 1,
  PROP_LT = 2,
  PROP_GT = 3,
  PROP_EQ = 4,
  PROP_NEQ = 5,
};

enum PropQuantOp : int32_t {
  PROP_FORALL = 0,
  PROP_EXISTS = 1,
};

// Every pointer below is owned.
struct Prop {
  uint32_t tag;  // a PropKind
  union {
    struct {
      int32_t op;
      Prop *operand;
    } unary;
    struct {
      int32_t op;
      Prop *left;
      Prop *right;
    } binary;
    struct {
      int32_t op;
      ExprVal *term;
    } ptr;
    struct {
      int32_t op;
      ExprVal *left;
      ExprVal *right;
    } compare;
    struct {
      int32_t op;
      ClosedBinder binder;
      Prop *body;
    } quant;
    struct {
      LogicVarRef ref;
      PolyTypeList *type_args;
      ExprValList *args;
    } pred;
  };
};

// Two lists may share a tail (the executor's paths share the facts they had
// before a split): `shared` counts the holders of a node beyond the one that
// built it, a holder being a list head or the node in front. Whoever edits a
// list in place (a node's next or prop, or the Prop under it) makes it its
// own first (PropListOwn); the editing functions below do so themselves.
struct PropList {
  Prop *prop;  // owned, or shared with the node's other holders
  PropList *next;
  uint32_t shared = 0;
};

enum SepKind : uint32_t {
  SEP_DATA_AT = 0,        // data_at.addr, data_at.type (scalar), data_at.value
  SEP_UNDEF_DATA_AT = 1,  // undef_data_at.addr, undef_data_at.type (scalar)
  SEP_ARR = 2,            // arr.addr, arr.element (scalar), arr.value (the list), arr.length
  SEP_PRED = 3,           // pred.ref, pred.type_args, pred.args
};

// Every pointer below is owned.
struct Sep {
  uint32_t tag;  // a SepKind
  union {
    struct {
      ExprVal *addr;
      StoreCType *type;
      ExprVal *value;
    } data_at;
    struct {
      ExprVal *addr;
      StoreCType *type;
    } undef_data_at;
    struct {
      ExprVal *addr;
      StoreCType *element;
      ExprVal *value;
      ExprVal *length;
    } arr;
    struct {
      LogicVarRef ref;
      PolyTypeList *type_args;
      ExprValList *args;
    } pred;
  };
};

struct SepList {
  Sep *sep;  // owned
  SepList *next;
};

// ---- Prop -------------------------------------------------------------------

Prop *PropNewTrue();
Prop *PropNewFalse();
Prop *PropNewUnop(int32_t op, Prop *operand);
Prop *PropNewBinop(int32_t op, Prop *left, Prop *right);
Prop *PropNewPtrTest(int32_t op, ExprVal *term);
Prop *PropNewCompare(int32_t op, ExprVal *left, ExprVal *right);
// Binds the free logic variable id in body: the binder copies name and takes
// over the type reference (null is an internal error).
Prop *PropNewQuant(int32_t op, int32_t id, const char *name, CoreType *type, Prop *body);
// The same with the type an annotation was checked at; releases one
// reference of type.
Prop *PropNewQuantAnnot(int32_t op, int32_t id, const char *name, Atype *type, Prop *body);
Prop *PropNewPred(int32_t id, PolyTypeList *type_args, ExprValList *args);

Prop *PropDeepCopy(const Prop *prop);  // null gives null
void PropFree(Prop *prop);             // null is ignored
bool PropositionCheckEqual(const Prop *a, const Prop *b);
// In place; pattern and replacement are only read. Inside a quantifier body
// both must be locally closed (nothing is shifted there), else an internal
// error. An argument-free pattern naming a predicate re-heads it: P by (Q a)
// in P x gives Q a x.
Prop *PropSubst(Prop *prop, const ExprVal *pattern, const ExprVal *replacement);
Prop *PropSubstPolyType(Prop *prop, const PolyType *pattern, const PolyType *replacement);
// The substitution of a predicate application given by its parts (shared by
// Prop, Sep and FPSpec predicates): an argument-free application pattern
// naming the predicate re-heads it with the replacement's head, its type
// arguments when it has any, and its arguments in front of the own ones;
// any other pattern is substituted in the arguments only.
void PredicateSubst(LogicVarRef *ref, PolyTypeList **type_args, ExprValList **args,
                    const ExprVal *pattern, const ExprVal *replacement);
// Searches terms, not type arguments or binder types.
bool Used_ExprVal_in_Prop(const Prop *prop, const ExprVal *term);

PropList *PropListEmpty();
PropList *PropListPrepend(Prop *prop, PropList *list);
// Another holder of list, sharing all its nodes; free it as any list.
PropList *PropListShare(PropList *list);
// The list, its holder's alone: from its first shared node on, a copy.
PropList *PropListOwn(PropList *list);
bool PropListIsOwn(const PropList *list);
PropList *PropListConcat(PropList *first, PropList *second);
PropList *PropListRemoveEqual(PropList *list, const Prop *prop);  // the first equal one
PropList *PropListRemoveAll(PropList *list, const PropList *second);
// Removes one equal element of first per element of second, then appends second.
PropList *PropListConcatDedup(PropList *first, PropList *second);
// Does not free the node; list must be its holder's own (the node was found in it).
PropList *PropListUnlink(PropList *node, PropList *list);
bool PropListEqual(const PropList *a, const PropList *b);
PropList *PropListDeepCopy(const PropList *list);
void PropListFree(PropList *list);
PropList *PropListSubst(PropList *list, const ExprVal *pattern, const ExprVal *replacement);
PropList *PropListSubstPolyType(PropList *list, const PolyType *pattern,
                                const PolyType *replacement);

// ---- Sep --------------------------------------------------------------------
// The Nimbratype arguments are converted to storage types, required scalar
// (an enum becomes I32; records and arrays stop the run) and freed.

Sep *SepNewDataAt(ExprVal *addr, Nimbratype *type, ExprVal *value);
Sep *SepNewUndefDataAt(ExprVal *addr, Nimbratype *type);
Sep *SepNewArr(ExprVal *addr, Nimbratype *element, ExprVal *value, ExprVal *length);
Sep *SepNewPred(int32_t id, PolyTypeList *type_args, ExprValList *args);

Sep *SepDeepCopy(const Sep *sep);  // null gives null
void SepFree(Sep *sep);            // null is ignored
bool SepEqual(const Sep *a, const Sep *b);
Sep *SepSubst(Sep *sep, const ExprVal *pattern, const ExprVal *replacement);
Sep *SepSubstPolyType(Sep *sep, const PolyType *pattern, const PolyType *replacement);

SepList *SepListEmpty();
SepList *SepListPrepend(Sep *sep, SepList *list);
SepList *SepListConcat(SepList *first, SepList *second);
SepList *SepListRemove(SepList *node, SepList *list);  // frees the node and its atom
// The first data_at, undef_data_at or Arr node at that address; predicates
// are skipped.
SepList *SepListFindByAddr(SepList *list, const ExprVal *addr);
SepList *SepListDeepCopy(const SepList *list);
void SepListFree(SepList *list);
SepList *SepListSubst(SepList *list, const ExprVal *pattern, const ExprVal *replacement);
SepList *SepListSubstPolyType(SepList *list, const PolyType *pattern,
                              const PolyType *replacement);
bool SepListEqualUnordered(const SepList *a, const SepList *b);  // multiset equality
