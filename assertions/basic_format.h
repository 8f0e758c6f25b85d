// The basic assertion format: an assertion as one separation-logic formula,
// "exists a b ,", the pure conjuncts joined by " &&", the spatial conjuncts
// joined by " *", the function-pointer specifications, or "emp".
//
// Only the Props that share a variable with the spatial part are shown (a
// state with Props and no atoms prints "emp"). A logic variable that is the
// value of a plain binding of the assertion's LocalList is the address of
// that binding's program variable: it prints as (&name) and is never
// quantified. Every Prop is parenthesised; memory atoms use the spaced
// spellings "store ( a , T , v )" and "has_permission ( a , T )". An
// assertion with inline-assembly bindings prints in the inner format.
//
// Printers come as a text producer (a new string), a stream form and a
// standard-output form. Whole assertions, lists, returned states and Prop or
// Sep lists on their own use prepared names; the rest plain names, where a
// name carries its id as suffix (print_names.h). "locals" is the LocalList
// of the assertion being printed, null outside one.
//
// Every failure is a fatal symexec error.
#pragma once

#include <cstdint>
#include <cstdio>

#include "SymExec/SymExec/WitnessDef/PrintName.h"

struct Assertion;
struct AssertionList;
struct AsrtTuple;
struct ExprVal;
struct ExprValList;
struct FPSpec;
struct FPSpecList;
struct FuncSpec;
struct IdList;
struct InvCase;
struct LocalList;
struct LocalListEntry;
struct PolyType;
struct PolyTypeList;
struct Prop;
struct PropList;
struct ReturnStateList;
struct Sep;
struct SepList;
struct SymbolEnv;

// ---- Text producers (new strings unless "or null") --------------------------

char *ExprValTextBasic(const ExprVal *expr, SymbolEnv *env, LocalList *locals,
                       const PrintNameContext *ctx);
char *LogicVarTextBasic(int32_t id, SymbolEnv *env, LocalList *locals, const PrintNameContext *ctx);
// "&name" when id is the bare value of a plain binding of locals, with the
// name of that binding's program variable; null otherwise (also when the
// program variable is unknown).
char *LocalAddressTextBasic(LocalList *locals, SymbolEnv *env, int32_t id);
// The bare name of an atype, function or logic variable; null for none (plain
// mode).
char *SymbolNameTextBasic(int32_t id, SymbolEnv *env, const PrintNameContext *ctx);
// "(", the arguments, ")"; type arguments are not shown. Null when both
// lists are empty.
char *AppArgsTextBasic(const PolyTypeList *type_args, const ExprValList *args, SymbolEnv *env,
                       LocalList *locals, const PrintNameContext *ctx);
char *PolyTypeTextBasic(const PolyType *type, SymbolEnv *env, const PrintNameContext *ctx);
char *PropTextBasic(const Prop *prop, SymbolEnv *env, LocalList *locals,
                    const PrintNameContext *ctx);
char *SepTextBasic(const Sep *sep, SymbolEnv *env, LocalList *locals, const PrintNameContext *ctx);
// Each name followed by a blank; or null when empty.
char *IdListTextBasic(const IdList *ids, SymbolEnv *env, const PrintNameContext *ctx);
// The quantified ones (no address, no LOGIC_FREE variable), each followed by
// a blank; or null when none.
char *ExistListTextBasic(const IdList *ids, SymbolEnv *env, LocalList *locals,
                         const PrintNameContext *ctx);
char *PropListTextBasic(const PropList *list, SymbolEnv *env, LocalList *locals,
                        const PrintNameContext *ctx);
char *SepListTextBasic(const SepList *list, SymbolEnv *env, LocalList *locals,
                       const PrintNameContext *ctx);
char *LocalEntryTextBasic(const LocalListEntry *entry, SymbolEnv *env, const PrintNameContext *ctx);
// Or null for no bindings.
char *LocalListTextBasic(const LocalList *list, SymbolEnv *env, const PrintNameContext *ctx);
char *FPSpecTextBasic(const FPSpec *spec, SymbolEnv *env, const PrintNameContext *ctx);
char *FPSpecListTextBasic(const FPSpecList *list, SymbolEnv *env, const PrintNameContext *ctx);
char *AssertionTextBasic(Assertion *assertion, SymbolEnv *env, const PrintNameContext *ctx);
char *AssertionBodyTextBasic(Assertion *assertion, SymbolEnv *env, const PrintNameContext *ctx);
char *AssertionFullTextBasic(Assertion *assertion, SymbolEnv *env, const PrintNameContext *ctx);
char *AssertionListTextBasic(AssertionList *list, SymbolEnv *env, const PrintNameContext *ctx);
char *ReturnStateListTextBasic(const ReturnStateList *list, SymbolEnv *env,
                               const PrintNameContext *ctx);
// Plain names.
char *InvariantCaseStatesToStrBasic(const InvCase *cases, SymbolEnv *env);

// ---- Entry points: plain names ----------------------------------------------

char *ExprValToStrBasic(const ExprVal *expr, SymbolEnv *env);
void FPrintExprValBasic(FILE *stream, const ExprVal *expr, SymbolEnv *env);
void PrintExprValBasic(const ExprVal *expr, SymbolEnv *env);
// "(", the terms joined by ", ", ")".
void FPrintExprValListBasic(FILE *stream, const ExprValList *list, SymbolEnv *env);
void PrintExprValListBasic(const ExprValList *list, SymbolEnv *env);
char *LogicVarToStrBasic(int32_t id, SymbolEnv *env);
void FPrintLogicVarBasic(FILE *stream, int32_t id, SymbolEnv *env);
void PrintLogicVarBasic(int32_t id, SymbolEnv *env);
// " : " and the logic variable's type.
void FPrintLogicVarTypeBasic(FILE *stream, int32_t id, SymbolEnv *env);
char *PolyTypeToStrBasic(const PolyType *type, SymbolEnv *env);
void FPrintPolyTypeBasic(FILE *stream, const PolyType *type, SymbolEnv *env);
void PrintPolyTypeBasic(const PolyType *type, SymbolEnv *env);
void FPrintAppArgsBasic(FILE *stream, const PolyTypeList *type_args, const ExprValList *args,
                        SymbolEnv *env);
// The list forms return 1 when they printed a non-empty text, else 0.
char *IdListToStrBasic(const IdList *ids, SymbolEnv *env);  // or null
int FPrintIdListBasic(FILE *stream, const IdList *ids, SymbolEnv *env);
int PrintIdListBasic(const IdList *ids, SymbolEnv *env);
char *ExistListToStrBasic(const IdList *ids, SymbolEnv *env);  // or null
int FPrintExistListBasic(FILE *stream, const IdList *ids, SymbolEnv *env);
int PrintExistListBasic(const IdList *ids, SymbolEnv *env);
char *PropToStrBasic(const Prop *prop, SymbolEnv *env);
void FPrintPropBasic(FILE *stream, const Prop *prop, SymbolEnv *env);
void PrintPropBasic(const Prop *prop, SymbolEnv *env);
char *SepToStrBasic(const Sep *sep, SymbolEnv *env);
void FPrintSepBasic(FILE *stream, const Sep *sep, SymbolEnv *env);
void PrintSepBasic(const Sep *sep, SymbolEnv *env);
void FPrintLocalEntryBasic(FILE *stream, const LocalListEntry *entry, SymbolEnv *env);
void FPrintLocalListBasic(FILE *stream, const LocalList *list, SymbolEnv *env);
void PrintLocalListBasic(const LocalList *list, SymbolEnv *env);
void FPrintFPSpecBasic(FILE *stream, const FPSpec *spec, SymbolEnv *env);
void PrintFPSpecBasic(const FPSpec *spec, SymbolEnv *env);
void FPrintFPSpecListBasic(FILE *stream, const FPSpecList *list, SymbolEnv *env);
// "FP_SPEC[", the texts joined by "\n  ", "]\n"; nothing for an empty list.
void FPrintFPSpecListJoinedBasic(FILE *stream, const FPSpecList *list, SymbolEnv *env);
void FPrintAssertionBodyBasic(FILE *stream, Assertion *assertion, SymbolEnv *env);
void PrintAssertionBodyBasic(Assertion *assertion, SymbolEnv *env);
void FPrintAssertionFullBasic(FILE *stream, Assertion *assertion, SymbolEnv *env);
void PrintAssertionFullBasic(Assertion *assertion, SymbolEnv *env);
// Each assertion between "-------Assertion begin---------" and
// "-------Assertion end ----------" lines.
void FPrintAssertionBodiesBasic(FILE *stream, AssertionList *list, SymbolEnv *env);
void PrintAssertionBodiesBasic(AssertionList *list, SymbolEnv *env);
void FPrintAssertionFullsBasic(FILE *stream, AssertionList *list, SymbolEnv *env);
// A stored specification is closed: it prints as a fresh instance
// (FuncSpecInstantiate, which adds symbols to the environment).
void FPrintFuncSpecBasic(FILE *stream, const FuncSpec *spec, SymbolEnv *env);
void PrintFuncSpecBasic(const FuncSpec *spec, SymbolEnv *env);
void FPrintInvariantCaseStatesBasic(FILE *stream, const InvCase *cases, SymbolEnv *env);
void PrintInvariantCaseStatesBasic(const InvCase *cases, SymbolEnv *env);
// A statement's exits, each list in plain names; "NULL" for no tuple.
void FPrintAsrtTupleBasic(FILE *stream, const AsrtTuple *tuple, SymbolEnv *env);
void PrintAsrtTupleBasic(const AsrtTuple *tuple, SymbolEnv *env);

// ---- Entry points: prepared names -------------------------------------------

// The lists are only borrowed; printed without locals.
char *PropListToStrBasic(PropList *list, SymbolEnv *env);
void FPrintPropListBasic(FILE *stream, PropList *list, SymbolEnv *env);
void PrintPropListBasic(PropList *list, SymbolEnv *env);
char *SepListToStrBasic(SepList *list, SymbolEnv *env);
void FPrintSepListBasic(FILE *stream, SepList *list, SymbolEnv *env);
void PrintSepListBasic(SepList *list, SymbolEnv *env);
char *AssertionToStrBasic(Assertion *assertion, SymbolEnv *env);
void FPrintAssertionBasic(FILE *stream, Assertion *assertion, SymbolEnv *env);
void PrintAssertionBasic(Assertion *assertion, SymbolEnv *env);
// All assertions share one map; formulas joined by "\n"; empty list: "".
char *AssertionListToStrBasic(AssertionList *list, SymbolEnv *env);
void FPrintAssertionListBasic(FILE *stream, AssertionList *list, SymbolEnv *env);
void PrintAssertionListBasic(AssertionList *list, SymbolEnv *env);
char *ReturnStatesToStrBasic(const ReturnStateList *list, SymbolEnv *env);
void FPrintReturnStatesBasic(FILE *stream, const ReturnStateList *list, SymbolEnv *env);
void PrintReturnStatesBasic(const ReturnStateList *list, SymbolEnv *env);
