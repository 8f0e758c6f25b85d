// Annotation lowering: checked annotation trees into assertion-language terms,
// propositions and atoms.
//
// Input trees are elaborated: names resolved, C types on the C-level nodes,
// logic types from the assertion checker. Terms lower to ExprVal values (or
// to the ExprVal of an address); an assertion branch lowers into the target
// Assertion of a LoweringContext. Reading memory is implicit: a program
// variable or *p lowers to the value of a data_at cell at its address, and a
// missing cell is created in the target with a fresh existential, which is
// also entered in the context's created set so that the branch driver can
// replace it by an equal value afterwards.
//
// Ownership: the trees are borrowed (only the branch splitting takes its
// tree over); every ExprVal, Prop and Sep returned is new. The states,
// source and bindings of a context are borrowed; its created set is owned by
// the context (LoweringContextDispose). Every failure ends the run.
#pragma once

#include <cstdint>

#include "assertions/binder.h"

struct Assertion;
struct AssertionList;
struct Atype;
struct Cexpr;
struct CType;
struct ExprVal;
struct FuncSpec;
struct HashMap;
struct IdList;
struct LogicVar;
struct NamedAssertionTable;
struct ParsedAssertion;
struct PolyTypeList;
struct ProgVar;
struct Prop;
struct PtrList;
struct RecordInfo;
struct Sep;
struct StoreCType;
struct SymbolEnv;
struct TypeParamList;

// The return variable of the function whose postcondition is being lowered.
struct ReturnBinding {
  ExprVal *value;  // owned
  int32_t used;    // set when `__return` is read
};

// The parameter bindings of one specification while it is lowered.
struct SpecBindings {
  PtrList *params;               // borrowed list of borrowed ProgVars, in order
  BinderGroup param_group;       // one LOGIC_FREE variable per parameter, same order
  BinderGroup type_group;        // WithT
  BinderGroup with_group;        // With
  // The lowered Require once it is complete (borrowed from spec), else null.
  // Few postconditions refer to the entry state, so the two copies below
  // are made from it when the first reference needs them.
  AssertionList *require;
  NamedAssertionTable *named_assertions;  // owned; holds "pre" while the spec is lowered
  AssertionList *require_states;  // owned; addressable copies of the lowered Require
  FuncSpec *spec;                 // the specification being built (owned until handed out)
};

// One lowering of a branch or an expression.
struct LoweringContext {
  ReturnBinding *ret;     // borrowed; only for a postcondition of a function with a result
  Assertion *source;      // borrowed; may be null, may equal target
  Assertion *target;      // borrowed; receives cells, existentials and local bindings
  AssertionList *states;  // borrowed; current states of a statement annotation, or null
  SymbolEnv *env;
  HashMap *created;       // owned, null while empty: logic-variable id -> replacement ExprVal
                          // (owned) or null
  SpecBindings *bindings;  // borrowed; may be null
  int32_t mode;            // 1 in a specification, 0 for statement and call annotations
  int32_t postcondition;   // 1 while lowering an Ensure clause
};

// Fills every field; the created set starts empty.
void LoweringContextInit(LoweringContext *ctx, ReturnBinding *ret, Assertion *source,
                         Assertion *target, AssertionList *states, SymbolEnv *env,
                         SpecBindings *bindings, int32_t mode, int32_t postcondition);
// Frees the created set with its replacement values.
void LoweringContextDispose(LoweringContext *ctx);
// The replacement recorded for a created existential (borrowed), null when
// there is none; *found tells whether the id is in the set at all.
ExprVal *LoweringCreatedReplacement(const LoweringContext *ctx, int32_t id, int *found);
// Records (taking over) the replacement of a created existential.
void LoweringSetCreatedReplacement(LoweringContext *ctx, int32_t id, ExprVal *replacement);

// ---- Specification bindings -------------------------------------------------

// One LOGIC_FREE logic variable per parameter (named after it, "param" when
// unnamed; Z for a record, else the scalar logic type of its C type).
SpecBindings *SpecBindingsNew(PtrList *params, SymbolEnv *env);
// Frees the groups, the table, the Require states and an unclaimed spec.
void SpecBindingsFree(SpecBindings *bindings);  // null is ignored
// Hands the specification being built to the caller and clears the slot.
FuncSpec *SpecBindingsTakeSpec(SpecBindings *bindings);
LogicVar *SpecParamBindingLookup(SpecBindings *bindings, ProgVar *var, SymbolEnv *env);
// Makes require_states (local tables emptied) and the "pre" entry (local
// tables kept) from require, unless they exist or require is still null.
void SpecBindingsPrepareEntryState(SpecBindings *bindings, SymbolEnv *env);

// ---- Terms --------------------------------------------------------------------

ExprVal *LowerValue(ParsedAssertion *term, LoweringContext *ctx);
ExprVal *LowerAddress(ParsedAssertion *term, LoweringContext *ctx);
ExprVal *LowerProgVarAddress(ProgVar *var, LoweringContext *ctx);
// Takes over addr. format has one %s, filled with name ("v" alone when name is null).
ExprVal *LowerLoadCell(ExprVal *addr, CType *type, const char *format, const char *name,
                       LoweringContext *ctx);
ExprVal *LowerArrayValue(ParsedAssertion *term, LoweringContext *ctx);
// Takes over addr and length (length may be null).
ExprVal *LowerArrayContents(ExprVal *addr, ExprVal *length, CType *element, const char *name,
                            LoweringContext *ctx);
ExprVal *LowerFunctionApp(ParsedAssertion *term, LoweringContext *ctx);
ExprVal *LowerNamedAssertionRef(const char *name, ParsedAssertion *term, AssertionList *states,
                                LoweringContext *ctx);
// The one state that the branch name selects (null name: any).
AssertionList *SelectBranchByName(AssertionList *states, const char *branch);
ExprVal *LowerBranchQualifiedValue(AssertionList *states, const char *branch,
                                   ParsedAssertion *term, LoweringContext *ctx);
Cexpr *AnnotToCexpr(const ParsedAssertion *term);
PolyTypeList *AnnotTypeArgsToPolyTypeList(const TypeParamList *args, SymbolEnv *env);
void LowerDeclareCreatedExist(int32_t id, LoweringContext *ctx);
// Borrowed name of the logic variable of a bare variable term, else null.
const char *ExprValVarName(const ExprVal *value, SymbolEnv *env);
// Existential variables applied in the value become LOGIC_FREE.
void ExprValMarkExistsFree(const ExprVal *value, SymbolEnv *env);
Atype *LowerCellValueType(CType *type, SymbolEnv *env);  // a new reference
int32_t AnnotIsLogicTerm(const ParsedAssertion *term);
int32_t AnnotIsMemoryLvalue(const ParsedAssertion *term, const LoweringContext *ctx);
// Takes over index; removes one factor sizeof(element) from it.
ExprVal *CancelSizeofFactor(ExprVal *index, const StoreCType *element);
// Takes over pointer and index: the offset of index elements of pointee.
ExprVal *LowerPointerAdd(ExprVal *pointer, ExprVal *index, CType *pointee);
// A node-by-node copy sharing resolution slots; no names of variables and enumerators.
ParsedAssertion *ParsedAssertionCloneResolved(const ParsedAssertion *node);
IdList *IdListAppendUnique(IdList *list, uint32_t id);

// ---- Branches -------------------------------------------------------------------
// A branch chain is a chain of PA_BINOP `||` link nodes: the left operand is
// a branch, the right one the next link (null at the end).

ParsedAssertion *SplitBranches(ParsedAssertion *tree);  // takes the tree over
ParsedAssertion *BranchChainToTree(ParsedAssertion *chain);
ParsedAssertion *BranchChainProduct(int32_t op, ParsedAssertion *left, ParsedAssertion *right);
ParsedAssertion *BranchChainAppend(ParsedAssertion *first, ParsedAssertion *second);
void BranchChainFree(ParsedAssertion *chain);  // the links only, not the branches
ParsedAssertion *SplitBranchesToTree(ParsedAssertion *tree);

// ---- Propositions and atoms -------------------------------------------------------
// Atoms are added at the front of the target's lists.

void LowerAtom(ParsedAssertion *term, LoweringContext *ctx);
Prop *LowerProp(ParsedAssertion *term, LoweringContext *ctx);
Prop *LowerPredicateApp(ParsedAssertion *term, LoweringContext *ctx);
void LowerSepPredicateApp(ParsedAssertion *term, LoweringContext *ctx);
// Take over addr and value.
void LowerRecordStore(Assertion *target, RecordInfo *record, ExprVal *addr, ExprVal *value,
                      SymbolEnv *env);
void LowerRecordUndef(Assertion *target, RecordInfo *record, ExprVal *addr, SymbolEnv *env);
RecordInfo *RecordOfMakeRecordApp(const ParsedAssertion *value, SymbolEnv *env);
int32_t ArrayPredIdForElemType(CType *type);
int32_t UndefArrayPredIdForElemType(CType *type);
bool SepIsArrayPredAtom(const Sep *sep);
void MarkRecordArraysByPredName(const char *name, SymbolEnv *env);
void CheckMemoryUnrelatedSeps(const Assertion *assertion, SymbolEnv *env);
void CheckMemoryUnrelatedExprVal(const ExprVal *value, SymbolEnv *env);
int32_t ParsedBinOpIsComparison(int32_t op);
int32_t ParsedBinOpIsAssertionConnective(int32_t op);
void BinderGroupDropFreeVars(BinderGroup *group, SymbolEnv *env);

// ---- Named assertions (defined by the named-assertion module) ----------------------

// The value of a reference e@name in the states; e, states and ids are borrowed.
ExprVal *NamedAssertionResolve(NamedAssertionTable *table, const char *name, const Cexpr *expr,
                               AssertionList *states, const IdList *ids, SymbolEnv *env);
// The ids of the With group with those of the parameter group in front (new list).
IdList *NamedAssertionAvailableIds(const BinderGroup *with_group, const BinderGroup *param_group);
void NamedAssertionTableFree(NamedAssertionTable *table);  // null is ignored
