// Lowering of whole annotations: assertion annotations, function
// specifications, which-implies steps, call-annotation and specification
// expressions; the named-assertion tables; the prepared call annotations.
//
// Terms are lowered by the expression lowering and atoms by the proposition
// lowering (assertions/lower.h); this module drives them branch by
// branch and finishes every branch (written order of atoms, created
// existentials replaced by what they were equated with, unused existentials
// dropped).
//
// Ownership: the entry points copy the annotation they are given, except
// LowerWhichImplies (consumes its trees) and LowerSpecExpression (reads the
// term in place). LowerFuncSpec consumes its SpecBindings, whose table holds
// "pre" only while one specification is lowered. A named-assertion table owns
// its entries, their recorded states and their references. A
// PreparedCallAnnotation belongs to the call annotation it is stored in and is
// released with it; it shares the annotation's names, selectors and type
// arguments and owns only its copies of the term bindings.
#pragma once

#include <cstdint>

#include "assertions/binder.h"
#include "assertions/lower.h"

struct Assertion;
struct AssertionList;
struct Atype;
struct Cexpr;
struct CType;
struct ExprVal;
struct FuncSpec;
struct IdList;
struct LoweringContext;
struct ParsedAssertion;
struct ParsedExpr;
struct ParsedTermBinding;
struct ParsedTypeArg;
struct PropList;
struct ReturnBinding;
struct SepList;
struct SpecBindings;
struct StringList;
struct SymbolEnv;

// ---- Named assertions ---------------------------------------------------------

struct NamedAssertionRef {
  Cexpr *expr;            // owned copy of the referring term
  AssertionList *states;  // owned copies of the states current at the reference
  IdList *ids;            // owned: the ids available there
  ExprVal *value;         // owned; null until evaluated
  NamedAssertionRef *next;
};

struct NamedAssertion {
  char *name;                    // owned
  AssertionList *states;         // owned copies, newest first
  NamedAssertionRef *refs;       // newest first
  NamedAssertion *next;
};

// A table is a headerless list of entries; null is the empty table.
struct NamedAssertionTable {
  NamedAssertion *entries;
};

// NamedAssertionTableFree, NamedAssertionResolve and NamedAssertionAvailableIds
// are declared with the term lowering that calls them (assertions/lower.h).
// Records copies of states under name (the table is created when needed),
// after re-checking the earlier references to that name.
void NamedAssertionRecord(NamedAssertionTable **table, const char *name,
                          const AssertionList *states, SymbolEnv *env);
// The value of the reference in the recorded state.
ExprVal *NamedAssertionEval(const Assertion *recorded, const NamedAssertionRef *ref,
                            const char *name, SymbolEnv *env);
bool NamedAssertionSymbolAvailable(int32_t id, const Assertion *state, const IdList *ids,
                                   SymbolEnv *env);
// The rewriting and checks of an evaluated value (owned, returned or freed):
// equalities of the recorded state eliminate its existentials, and what is
// left must be available in every state of the reference.
ExprVal *NamedAssertionCheckValue(ExprVal *value, const Assertion *recorded,
                                  const NamedAssertionRef *ref, const char *name, SymbolEnv *env);

// ---- Branch drivers -------------------------------------------------------------

// Lowers one branch tree (no `||` at its top) into target, then finishes it.
void LowerBranch(ParsedAssertion *tree, Assertion *source, Assertion *target,
                 ReturnBinding *ret, int32_t postcondition, AssertionList *states,
                 SpecBindings *bindings, int32_t mode, SymbolEnv *env);
// One new Assertion per branch of a `||` tree, in order; the tree is read.
AssertionList *LowerBranchesWithParams(ParsedAssertion *tree, SpecBindings *bindings,
                                       ReturnBinding *ret, int32_t postcondition,
                                       AssertionList *states, int32_t mode,
                                       SymbolEnv *env);
AssertionList *LowerBranchesFrom(ParsedAssertion *tree, Assertion *source,
                                 AssertionList *states, SpecBindings *bindings,
                                 int32_t mode, SymbolEnv *env);

// ---- Entry points -------------------------------------------------------------------

AssertionList *LowerAssertionAnnotation(const ParsedAssertion *annotation,
                                        AssertionList *states, SymbolEnv *env);
AssertionList *LowerAssertionAnnotationNoStates(const ParsedAssertion *annotation,
                                                SymbolEnv *env);
AssertionList *LowerPropAgainstState(const ParsedAssertion *annotation, Assertion *state,
                                     SymbolEnv *env);
void CheckWhichImpliesPrecondition(const ParsedAssertion *annotation);
FuncSpec *LowerWhichImplies(IdList *contract_ids, ParsedAssertion *pre, ParsedAssertion *post,
                            AssertionList *states, SymbolEnv *env);
FuncSpec *LowerFuncSpec(IdList *type_ids, IdList *contract_ids, const ParsedAssertion *require,
                        const ParsedAssertion *ensure, SpecBindings *bindings, const char *name,
                        CType *result, SymbolEnv *env);
// The same, consuming require and ensure: for a caller whose trees are
// already private copies, so that no second copy is made.
FuncSpec *LowerFuncSpecOwned(IdList *type_ids, IdList *contract_ids, ParsedAssertion *require,
                             ParsedAssertion *ensure, SpecBindings *bindings, const char *name,
                             CType *result, SymbolEnv *env);
ExprVal *LowerCallAnnotationExpr(const ParsedAssertion *term, Assertion *target,
                                 Assertion *state, SymbolEnv *env);
ExprVal *LowerSpecExpression(ParsedAssertion *term, SpecBindings *bindings, SymbolEnv *env);
// A new FuncSpec with everything empty but the name (copied).
FuncSpec *NewFuncSpec(const char *name);
// Initialises group with one term binder per id (ids consumed).
void ContractBindersFromIds(BinderGroup *group, IdList *ids, SymbolEnv *env);

// ---- Pieces of branch finishing (LowerBranch does the same inline) ------------------

PropList *AtomListReverse(PropList *list);
SepList *AtomListReverse(SepList *list);
PropList *AtomListReverseOnto(PropList *list, PropList *onto);  // list reversed, then onto
SepList *AtomListReverseOnto(SepList *list, SepList *onto);
void AssertionReverseAtomLists(Assertion *assertion);
// Replaces every created existential that an equality names a bare
// variable for; the replaced variables leave the environment.
void LowerSubstCreatedExists(LoweringContext *ctx);
PropList *PropListDropTrivialEqualities(PropList *list);
// Moves the declarations of group whose variable is not existential into target.
void MoveNonExistBinders(BinderGroup *target, BinderGroup *group, SymbolEnv *env);
void AddSpecContextBinders(FuncSpec *spec, const BinderGroup *types, const BinderGroup *with,
                           const BinderGroup *params);

// ---- Fresh binding names (new strings) -------------------------------------------------

char *FreshBindingNameNumbered(const char *format, int32_t *counter, SymbolEnv *env);
char *FreshBindingName(const char *name, SymbolEnv *env);

// ---- Prepared call annotations ----------------------------------------------------------

// A copy of a term binding: the name is shared with the annotation, the type
// holds a reference, the value is owned.
struct CallBinding {
  const char *name;
  Atype *type;
  ParsedAssertion *value;
  CallBinding *next;
};

struct PreparedCallAnnotation {
  const char *leading;               // shared: the caller-specification name
  const ParsedTypeArg *type_args;    // shared
  CallBinding *bindings;             // owned copies
  const char *spec_name;             // shared
  const char *mark_name;             // shared
  const StringList *by_names;        // shared
  const StringList *branch_names;    // shared: the `$` names
  PreparedCallAnnotation *next;      // the next annotation's record (not owned)
};

CallBinding *CallBindingListCopy(const ParsedTermBinding *list);
void CallBindingListFree(CallBinding *list);
void PreparedCallAnnotationFree(PreparedCallAnnotation *record);  // null is ignored
// Gives every call annotation of every call of e its prepared record.
void PrepareCallAnnotations(ParsedExpr *e);
