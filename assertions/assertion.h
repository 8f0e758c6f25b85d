// Assertion records: one branch of a symbolic state, and AssertionList.
//
// An Assertion is an owned record: pure conjuncts, the local-variable table,
// compound-literal storage, memory atoms, function-pointer specifications,
// the declarations of the logic variables it uses (context binders,
// existentials open with ids or closed without, given variables) and a few
// names. Copies are deep.
//
// The local-variable table belongs to the symbolic executor: this module
// creates it directly (AssertionNew) but copies, frees, substitutes and
// merges it only through five process-wide callback slots that the executor
// fills (InstallLocalListCallbacks); an operation that finds its slot empty
// stops with an internal error.
#pragma once

#include <cstdint>

#include "assertions/binder.h"

struct ExprVal;
struct FPSpecList;
struct LocalList;
struct Nimbratype;
struct PolyType;
struct Prop;
struct PropList;
struct Sep;
struct SepList;
struct SymbolEnv;

// Storage of a compound literal still alive in the branch; newest first.
struct CompoundLiteralStorage {
  ExprVal *addr;     // owned
  Nimbratype *type;  // owned
  int32_t scope_id;  // the execution-state scope that created it
  CompoundLiteralStorage *next;
};

struct Assertion {
  PropList *prop_list;  // owned, in order
  LocalList *local_list;  // owned; through the callback slots only
  CompoundLiteralStorage *compound_literals;  // owned
  SepList *sep_list;                          // owned; null is emp
  BinderGroup context_binders;  // declared outside the branch, not bound by it
  ClosedBinderList closed_exists;  // existentials in closed form (bound indices)
  BinderGroup exist_list;          // existentials with ids
  BinderGroup given_vars;          // variables fixed by a given annotation
  FPSpecList *fp_spec_list;        // owned
  char *branch_name;               // owned or null
  char *next_branch_name;          // owned or null: the invariant case it is directed to
  int32_t matched;
  char *spec_name;  // owned or null
};

// A headerless list; a node's assertion may be null; null is the empty list.
struct AssertionList {
  Assertion *assertion;  // owned
  AssertionList *next;
};

// The five slots, in order: copy, free, term substitution, type
// substitution, merge (which consumes its second table).
struct LocalListCallbacks {
  LocalList *(*copy)(const LocalList *table);
  void (*free)(LocalList *table);
  LocalList *(*subst_expr)(LocalList *table, const ExprVal *pattern, const ExprVal *replacement);
  LocalList *(*subst_type)(LocalList *table, const PolyType *pattern, const PolyType *replacement);
  LocalList *(*merge)(LocalList *destination, LocalList *source);
};

void AssertionSetLocalListCallbacks(const LocalListCallbacks *callbacks);
void AssertionLocalListCallbacksReset();  // empties the slots, as at start
// The term-substitution slot applied to a table (null stays null).
LocalList *AssertionLocalListSubst(LocalList *table, const ExprVal *pattern,
                                   const ExprVal *replacement);

// ---- Assertion --------------------------------------------------------------

Assertion *AssertionNew();
void AssertionFree(Assertion *assertion);                   // null is ignored
Assertion *AssertionDeepCopy(const Assertion *assertion);  // null gives null
// A copy whose facts are the original's, shared (see PropList): cheap for a
// path split, where each side only puts its condition in front.
Assertion *AssertionCopySharingFacts(Assertion *assertion);
// Makes the assertion's facts its own (PropListOwn), before they are edited
// in place or handed to code that keeps pointers into them.
void AssertionOwnFacts(Assertion *assertion);
// Changes assertion in place: its binder vectors give back their unused
// room, for an assertion that is kept long unchanged. Null is ignored.
void AssertionShrinkBinders(Assertion *assertion);
// Searches exist_list, then given_vars, then context_binders.
BinderDecl *AssertionFindBinder(Assertion *assertion, int32_t id);
// Declares id in target (a group of the assertion), copying a declaration the
// assertion already has or else typing it from the environment's variable.
BinderDecl *AssertionDeclareBinder(Assertion *assertion, BinderGroup *target, int32_t id,
                                   SymbolEnv *env);
BinderDecl *AssertionDeclareExistVar(Assertion *assertion, int32_t id, SymbolEnv *env);
BinderDecl *AssertionDeclareGivenVar(Assertion *assertion, int32_t id, SymbolEnv *env);
void AssertionAddProp(Assertion *assertion, Prop *prop);  // at the end
void AssertionAddSep(Assertion *assertion, Sep *sep);     // at the end
// Pushes copies of addr and type; nothing when any argument is null.
void AssertionAddCompoundLiteral(Assertion *assertion, const ExprVal *addr,
                                 const Nimbratype *type, int32_t scope_id);
ExprVal *AssertionFindDataAtValue(Assertion *assertion, const ExprVal *addr);  // borrowed
Sep *AssertionFindDataAt(Assertion *assertion, const ExprVal *addr);          // borrowed
// Stores value in the first data_at or undef_data_at cell at addr (an
// undef_data_at cell becomes data_at). 0 when done; 1 when there is no such
// cell, leaving addr and value to the caller. A data_at update leaves addr to
// the caller; the FreeAddr variant frees it then.
int32_t ReplaceDataAtValue(Assertion *assertion, ExprVal *addr, ExprVal *value);
int32_t ReplaceDataAtValueFreeAddr(Assertion *assertion, ExprVal *addr, ExprVal *value);
// Conjoins second into first and releases second. The second must have no
// closed existentials: its terms could still refer to them by index.
Assertion *AssertionMerge(Assertion *first, Assertion *second);
// Shallow: the visitor gets top-level terms and descends itself.
void AssertionForEachExprVal(Assertion *assertion, void (*visitor)(ExprVal *term, void *data),
                             void *data);
void AssertionListForEachExprVal(AssertionList *list, void (*visitor)(ExprVal *term, void *data),
                                 void *data);
void PropForEachExprVal(Prop *prop, void (*visitor)(ExprVal *term, void *data), void *data);
Assertion *AssertionSubstExprVal(Assertion *assertion, const ExprVal *pattern,
                                 const ExprVal *replacement, SymbolEnv *env);
Assertion *AssertionSubstPolyType(Assertion *assertion, const PolyType *pattern,
                                  const PolyType *replacement, SymbolEnv *env);
AssertionList *AssertionListSubstExprVal(AssertionList *list, const ExprVal *pattern,
                                         const ExprVal *replacement, SymbolEnv *env);
AssertionList *AssertionListSubstPolyType(AssertionList *list, const PolyType *pattern,
                                          const PolyType *replacement, SymbolEnv *env);
void AssertionSetMatched(Assertion *assertion, int32_t matched);
void AssertionListSetMatched(AssertionList *list, int32_t matched);
int32_t AssertionListAllMatched(const AssertionList *list);
void AssertionListFoldGivenIntoContext(AssertionList *list);
// 1 with the one specification name all branches share (borrowed; null for
// no branches); 0 with null when two differ.
int32_t AssertionListCommonSpecName(const AssertionList *list, const char **name);

// ---- AssertionList ------------------------------------------------------------

AssertionList *AssertionListEmpty();
AssertionList *AssertionListPrepend(Assertion *assertion, AssertionList *list);
AssertionList *AssertionListAppend(Assertion *assertion, AssertionList *list);
AssertionList *AssertionListConcat(AssertionList *first, AssertionList *second);
AssertionList *AssertionListReverse(AssertionList *list);
AssertionList *AssertionListDeepCopy(const AssertionList *list);
void AssertionListFree(AssertionList *list);

CompoundLiteralStorage *CompoundLiteralListDeepCopy(const CompoundLiteralStorage *list);
void CompoundLiteralListFree(CompoundLiteralStorage *list);
