// Name resolution of annotations and the binder declarations of
// specifications.
//
// The passes mutate the annotation tree they are given: type names inside it
// are converted and resolved, every name is bound to its program variable,
// logic variable, enumerator, field or projection, `#` shadows are replaced
// by the variable they reach, quantifiers declare their variables, logic
// types written in annotations are resolved against the quantified type
// variables, atypes and logic type definitions in scope, and `__return` gets
// the enclosing function's result type. Each pass makes the node it visits
// the current location before it reports.
#pragma once

#include <cstdint>

#include "frontend/parsed_assertion.h"

struct SymbolEnv;
struct IdList;
struct RecordInfo;

// ---- Annotation passes ----------------------------------------------------------

// Converts every type name inside an annotation.
void AsrtConvertTypeNames(ParsedAssertion *a);
// Binds the names of an annotation in the current scope.
void ResolveAsrtNames(ParsedAssertion *a, SymbolEnv *env);
// ResolveAsrtNames inside a fresh scope of its own.
void ResolveAnnotationNames(ParsedAssertion *a, SymbolEnv *env);

// Binds the type binders (last to first) as quantified type variables and
// resolves the written type against them, the atypes and the logic type
// definitions in scope. Takes over the caller's reference on type and returns
// the resolved type with one reference. When quantified is given it receives
// the quantified variables in binder order (one reference each).
Atype *ResolveLogicType(ParsedTypeBinder *binders, Atype *type, TypeParamList **quantified,
                        SymbolEnv *env);

// The record named by the written base type of an annotation member access.
void ResolveMemberBaseType(RecordInfo **out, ParsedType *type, SymbolEnv *env);

// Gives every `__return` of the annotation the result type (one reference
// each); a null result type is an error once a `__return` is met.
void cpreturn(ParsedAssertion *a, CType *result);

// Folds and checks the array bounds of every type name inside an annotation;
// an annotation `sizeof` takes the C type of its folded type name.
void ArrayBoundsEvalInAnnotation(ParsedAssertion *a);
// The same over the values of a call annotation's term bindings.
void ArrayBoundsEvalInAnnotationList(ParsedTermBinding *bindings);

// ---- Specification binders -------------------------------------------------------

// The number of branches of an assertion, exact up to the limit; any count
// beyond the limit gives a result above it.
int32_t CountAssertionBranches(const ParsedAssertion *a, int32_t limit);

// Gives every binder its resolved written type, or a fresh unification
// variable named after it; each must have kind star.
void ResolveBinderTypes(ParsedBinder *binders, SymbolEnv *env);
// Declares the quantified type names of a binder list in the innermost scope
// (last binder first); returns their ids in binder order.
IdList *DeclareQuantifiedTypeNames(ParsedTypeBinder *binders, SymbolEnv *env);
// Declares a free logic variable per binder (last binder first); returns
// their ids in binder order.
IdList *DeclareFreeVars(ParsedBinder *binders, SymbolEnv *env);
