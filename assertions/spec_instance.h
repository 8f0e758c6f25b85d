// Closing and instantiating function specifications.
//
// A FuncSpec is stored closed (its type, With, parameter and return-value
// binders are bound references, see func_spec.h). FuncSpecCloseBinders
// builds that form from a specification whose occurrences still name open
// variables. The way back gives fresh logic variables and anonymous atypes
// in the environment every time (instantiating is making fresh names):
// FuncSpecOpen opens everything but the return value; FuncSpecInstantiate
// opens everything; SpecArgs fills the binders one by one with known types
// and terms, as a call site learns them, and then instantiates.
//
// Every record here owns what it holds; the Free operations accept null and
// clear the record. Opened branches declare the opened variables in their
// context_binders.
#pragma once

#include <cstddef>
#include <cstdint>

#include "assertions/binder.h"
#include "assertions/func_spec.h"

struct Assertion;
struct AssertionList;
struct ExprVal;
struct Prop;
struct SymbolEnv;

// A specification opened over its type, With and parameter binders.
struct OpenedFuncSpec {
  FuncSpec *spec;            // owned copy of the name and binders (type binders opened);
                             // its require and post moved into the fields below
  BinderGroup type_group;    // one type declaration per fresh atype, in order
  BinderGroup with_group;    // the fresh With variables, in order
  BinderGroup param_group;   // the parameter variables, in order
  AssertionList *require;    // opened, with fresh existentials and given variables
  SpecReturnPart post;       // return term opened; ensure with the return binder still bound
};

// A completely opened specification.
struct FuncSpecInstance {
  FuncSpec *spec;
  BinderGroup type_group;
  BinderGroup with_group;
  BinderGroup param_group;
  BinderGroup return_group;  // the return variable, or empty
  ExprVal *ret;              // return variable term, opened return term, or null
  AssertionList *require;
  AssertionList *ensure;     // with fresh existentials
};

// An opened return part.
struct SpecReturnOpen {
  ExprVal *ret;   // owned or null
  BinderGroup group;
  AssertionList *ensure;
};

// The binders of a specification assigned one by one.
struct SpecArgs {
  const FuncSpec *spec;  // not owned
  CoreType **types;      // one reference per type binder, null while unassigned
  ExprVal **terms;       // With binders, then parameters; null while unassigned
};

struct SpecPreInstance {
  AssertionList *require;
  SpecReturnPart post;
};

// Closes the occurrences of the groups' variables (and of the return
// variable ret_id when the specification returns a value) in place; null
// gives null.
FuncSpec *FuncSpecCloseBinders(FuncSpec *spec, const BinderGroup *types, const BinderGroup *with,
                               const BinderGroup *params, int32_t ret_id);

void FuncSpecOpen(OpenedFuncSpec *out, const FuncSpec *spec, SymbolEnv *env);
// With a parameter context, its declarations serve as the parameters.
void FuncSpecOpenShared(OpenedFuncSpec *out, const FuncSpec *spec, const BinderGroup *params,
                        SymbolEnv *env);
void OpenedFuncSpecFree(OpenedFuncSpec *opened);

void FuncSpecInstantiate(FuncSpecInstance *out, const FuncSpec *spec, SymbolEnv *env);
// Both contexts required: one function's parameter and return variables.
void FuncSpecInstantiateShared(FuncSpecInstance *out, const FuncSpec *spec,
                               const BinderGroup *params, const BinderGroup *ret, SymbolEnv *env);
void FuncSpecInstantiateWith(FuncSpecInstance *out, const FuncSpec *spec,
                             const BinderGroup *params, const BinderGroup *ret, SymbolEnv *env);
void FuncSpecInstanceFree(FuncSpecInstance *instance);

// New copy of the ensure list with the return-value binder opened to result
// (which is given exactly for a value return).
AssertionList *FuncSpecPostWithResult(const SpecReturnPart *part, const ExprVal *result);
void FuncSpecOpenReturn(SpecReturnOpen *out, const SpecReturnPart *part, SymbolEnv *env);
void SpecReturnOpenFree(SpecReturnOpen *opened);
// Turns a Z-valued return fixed to the same free variable in every ensure
// branch into an expression return of that variable.
bool FuncSpecReturnToFreeVar(SpecReturnPart *part, SymbolEnv *env);
// The variable v (borrowed) when prop states result = v or v = result inside
// the ensure branch a; null otherwise.
const ExprVal *AsrtReturnEquationTerm(const Assertion *a, const Prop *prop, SymbolEnv *env);
// One fresh LOGIC_FREE variable per closed term binder.
void BinderGroupOpenFresh(BinderGroup *out, const ClosedBinderList *binders, SymbolEnv *env);

SpecArgs *SpecArgsNew(const FuncSpec *spec);
SpecArgs *SpecArgsCopy(const SpecArgs *args);
void SpecArgsFree(SpecArgs *args);
// False for an unusable value; an assigned slot answers whether it is equal.
bool SpecArgsSetType(SpecArgs *args, size_t index, CoreType *type);
bool SpecArgsSetTerm(SpecArgs *args, size_t index, const ExprVal *term);
bool SpecArgsIsComplete(const SpecArgs *args);
CoreType *SpecArgsTermType(const SpecArgs *args, size_t index);  // new reference
SpecPreInstance *SpecArgsInstantiate(const SpecArgs *args, SymbolEnv *env);
void SpecPreInstanceFree(SpecPreInstance *instance);
