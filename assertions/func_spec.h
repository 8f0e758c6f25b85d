// Function specifications (FuncSpec) and function-pointer specifications
// (FPSpec).
//
// A FuncSpec is one named contract of a C function in closed, locally
// nameless form: with w With binders and p parameters, inside require With
// binder i is the bound index w + p - 1 - i and parameter j is p - 1 - j;
// inside ensure and the return term everything is shifted by one when the
// return part is a value binder, which is index 0 there. With t type
// binders, type binder i is type index t - 1 - i throughout. Specifications
// of one function are chained through next.
//
// An FPSpec says that a pointer value is a given function with its
// specifications (it owns a copy of the func_info, whose name and
// specification list the copy owns), or applies a logic function whose
// result type is FpSpec. Everything here is an owned tree; binder types and
// kinds are shared by reference count.
#pragma once

#include <cstdint>

#include "assertions/binder.h"
#include "assertions/logic_ref.h"

struct AssertionList;
struct ExprVal;
struct ExprValList;
struct PolyType;
struct PolyTypeList;
struct SymbolEnv;
struct func_info;

enum SpecReturnKind : uint32_t {
  SPEC_RETURN_NONE = 0,
  SPEC_RETURN_EXPR = 1,   // expr
  SPEC_RETURN_VALUE = 2,  // binder: the return-value term binder
};

// All zero for no return part.
struct SpecReturn {
  uint32_t kind;  // a SpecReturnKind
  union {
    ExprVal *expr;  // owned
    ClosedBinder binder;
  };
};

// The return part with the postcondition branches that see it.
struct SpecReturnPart {
  SpecReturn ret;
  AssertionList *ensure;  // owned
};

struct FuncSpec {
  ClosedBinderList type_binders;   // With type binders
  ClosedBinderList with_binders;   // With term binders
  uint64_t with_count;             // With term binders the contract declares
  ClosedBinderList param_binders;  // one term binder per C parameter
  AssertionList *require;          // owned
  SpecReturnPart post;
  uint32_t end_line;    // 0 without source
  uint32_t fp_spec_id;  // the FpSpec constant of this specification, 0 while none
  char *name;           // owned; "default" when the contract has none
  char *derived_by;     // owned or null
  // Where a function head wrote it and the canonical text of what it wrote
  // (frontend/contract_fingerprint.h), so that a restatement on a later head
  // is told from a redefinition; null and 0 for a specification made
  // otherwise.
  const char *written_file;  // interned (InternFileName)
  int32_t written_line;
  char *canonical;  // owned
  FuncSpec *next;
};

enum FPSpecKind : uint32_t {
  FP_SPEC_FUNC = 0,  // func.addr, func.info
  FP_SPEC_PRED = 1,  // pred.ref, pred.type_args, pred.args
};

struct FPSpec {
  uint32_t kind;  // an FPSpecKind
  union {
    struct {
      ExprVal *addr;    // owned
      func_info *info;  // owned copy
    } func;
    struct {
      LogicVarRef ref;
      PolyTypeList *type_args;  // owned
      ExprValList *args;        // owned
    } pred;
  };
};

struct FPSpecListNode {
  FPSpec *spec;  // owned
  FPSpecListNode *next;
};

// A null list is empty.
struct FPSpecList {
  FPSpecListNode *head;
  FPSpecListNode *tail;
};

// ---- Names ------------------------------------------------------------------

// "orvo_" for a proof-language reserved word or a name that already carries
// the prefix, else "" (constant texts).
const char *CoqReservedNamePrefix(const char *name);
// Every specification needs a name; a name repeated within the first list or
// found in the second is a fatal syntax error.
void FuncSpecListCheckNames(const FuncSpec *list, const FuncSpec *others);
// Consumes list and returns what is left of it: a specification that a
// later head restates (the name of one of others, the same canonical text
// and the same base) is the one already there, so the restatement is freed.
// A name of others whose contract or base differs is the fatal syntax error
// "Redefinition of function specs %s", with hints naming both places.
FuncSpec *FuncSpecListDropRestated(FuncSpec *list, const FuncSpec *others);
// The specification of others that spec restates, or null when others has
// none of its name; another contract under that name is fatal as above.
const FuncSpec *FuncSpecRestated(const FuncSpec *spec, const FuncSpec *others);

// ---- Return parts -------------------------------------------------------------

void SpecReturnInitNone(SpecReturn *out);
void SpecReturnInitExpr(SpecReturn *out, ExprVal *expr);
void SpecReturnInitValue(SpecReturn *out, ClosedBinder binder);  // takes it over
void SpecReturnCopy(SpecReturn *out, const SpecReturn *source);
void SpecReturnDispose(SpecReturn *ret);
void SpecReturnPartCopy(SpecReturnPart *out, const SpecReturnPart *source);
void SpecReturnPartDispose(SpecReturnPart *part);

// ---- Specifications -------------------------------------------------------------

FuncSpec *FuncSpecDeepCopy(const FuncSpec *spec);  // one specification; next cleared
FuncSpec *FuncSpecListDeepCopy(const FuncSpec *list);
void FuncSpecFree(FuncSpec *spec);  // one specification; null is ignored
void FuncSpecListFree(FuncSpec *list);
void FuncSpecListSubstPolyType(FuncSpec *list, const PolyType *pattern,
                               const PolyType *replacement);

// ---- Function-pointer specifications -------------------------------------------

FPSpec *CreateFPSpec(ExprVal *addr, const func_info *func);
FPSpec *CreateFPSpecPred(int32_t id, PolyTypeList *type_args, ExprValList *args);
FPSpec *CreateFPSpecPredFromRef(LogicVarRef ref, PolyTypeList *type_args, ExprValList *args);
bool FPSpecIsFunc(const FPSpec *spec);
bool FPSpecIsPred(const FPSpec *spec);
FPSpec *FPSpecDeepCopy(const FPSpec *spec);
void FPSpecFree(FPSpec *spec);
void FPSpecForEachTerm(FPSpec *spec, void (*visitor)(ExprVal *term, void *data), void *data);
bool FPSpecEqual(const FPSpec *a, const FPSpec *b);
bool FPSpecPredEqual(const FPSpec *a, const FPSpec *b);
// Ignores binder, specification and derived-by names, With counts, end lines
// and constant ids.
bool FPSpecFuncEqual(const FPSpec *a, const FPSpec *b);
// The held specifications' binders are entered as a quantifier body is: the
// pattern and replacement must be locally closed there.
FPSpecList *FPSpecListSubst(FPSpecList *list, const ExprVal *pattern, const ExprVal *replacement,
                            SymbolEnv *env);
void FPSpecListSubstPolyType(FPSpecList *list, const PolyType *pattern,
                             const PolyType *replacement, SymbolEnv *env);
func_info *FPSpecListFindFuncByAddr(const ExprVal *addr, const FPSpecList *list);
bool FPSpecListContainsPred(const FPSpec *spec, const FPSpecList *list);
bool FPSpecListEqualUnordered(const FPSpecList *a, const FPSpecList *b);

FPSpecList *FPSpecListNew();
bool FPSpecListIsEmpty(const FPSpecList *list);
int32_t FPSpecListLength(const FPSpecList *list);
FPSpecList *FPSpecListPrepend(FPSpec *spec, FPSpecList *list);
FPSpecList *FPSpecListAppend(FPSpec *spec, FPSpecList *list);
FPSpecList *FPSpecListPrependNode(FPSpecListNode *node, FPSpecList *list);
FPSpecList *FPSpecListAppendNode(FPSpecListNode *node, FPSpecList *list);
void FPSpecListRemove(FPSpecList *list, FPSpecListNode *node);  // frees the node and its spec
FPSpecListNode *FPSpecListNodeCopy(const FPSpecListNode *node);
void FPSpecListNodeFree(FPSpecListNode *node);
FPSpecList *FPSpecListConcat(FPSpecList *first, FPSpecList *second);
FPSpecList *FPSpecListReverse(FPSpecList *list);
FPSpecList *FPSpecListDeepCopy(const FPSpecList *list);  // null gives a new empty list
void FPSpecListFree(FPSpecList *list);

// ---- Equality of assertion lists --------------------------------------------------

// Pairwise in order; branch names, context binders, compound literals, the
// matched flag and the specification name take no part.
bool AssertionListEqual(const AssertionList *a, const AssertionList *b);
// Same sorts and types or kinds position by position; ids and names ignored.
bool BinderGroupEqualTypes(const BinderGroup *a, const BinderGroup *b);
