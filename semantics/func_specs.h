// Function specifications of function heads: lowering a written
// specification, binding the instances of a defined function, and the
// checks and lowering of assertion annotations and which-implies steps that
// the executor calls.
//
// Each specification is lowered in a scope of its own: its quantified type
// names and With variables leave the scopes afterwards and stay in the id
// tables. A function's specification chain belongs to its func_info.
#pragma once

#include <cstdint>

#include "assertions/spec_instance.h"
#include "semantics/which_implies.h"

struct AssertionList;
struct CType;
struct FuncDefInstances;
struct FuncSpec;
struct IdList;
struct ParsedAssertion;
struct ParsedFuncSpec;
struct PtrList;
struct StringList;
struct SymbolEnv;
struct func_info;

// One specification instance of a defined function: the specification
// opened over its type, With and parameter binders.
struct SpecInstance {
  OpenedFuncSpec opened;
  SpecInstance *next;
};

void SpecInstanceListFree(SpecInstance *list);  // null is ignored
// Releases the instance record of a defined function with its instances.
void FuncDefInstancesFree(FuncDefInstances *record);
// Frees the opened instances of a definition whose body is finished and
// marks the record released; the record and its parameters stay. Calls read
// the specification chain, not the instances. Null is ignored.
void FuncDefInstancesRelease(FuncDefInstances *record);
// Reads only. The opened instances of func's definition: null for a
// declaration or a definition without any; fatal internal once released, so
// that no reader takes a finished definition for one without specifications.
SpecInstance *FuncDefInstanceList(const func_info *func);

// Consumes the trees of spec: its type binders, binders, arrays, Require and
// Ensure end null, its names and lines stay. Runs inside the scope its caller
// pushed; params are borrowed. A caller that needs the written trees
// afterwards passes a copy (ParsedFuncSpecCopy).
FuncSpec *LowerParsedSpec(ParsedFuncSpec *spec, PtrList *params, CType *result,
                          SymbolEnv *env);

// Binds, in every precondition branch of the instance, each parameter's
// ProgVar id to the instance's parameter variable.
void BindSpecInstanceParams(SpecInstance *instance, PtrList *params);

// The assertion annotation lowered against the states (read).
AssertionList *CheckAssertionAnnot(const ParsedAssertion *a, AssertionList *states,
                                   SymbolEnv *env);
// The same after the checking pipeline and the C types of the terms.
AssertionList *CheckAssertionAnnotFull(ParsedAssertion *a, AssertionList *states,
                                       SymbolEnv *env);
AssertionList *CheckAssertionAnnotFullNoStates(ParsedAssertion *a, SymbolEnv *env);

// Premise and conclusion are read.
WhichImpliesAnnot *CheckWhichImplies(const ParsedAssertion *premise,
                                     const ParsedAssertion *conclusion, SymbolEnv *env);
FuncSpec *LowerWhichImpliesStmt(const WhichImpliesAnnot *record, AssertionList *states,
                                SymbolEnv *env);

// Deep copies of the branches whose next-branch name (or branch name) the
// name list selects, in order; null when either is null.
AssertionList *FilterBranchesByName(const AssertionList *list, const StringList *names);
