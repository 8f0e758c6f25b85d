// The primary assertion format: an assertion as a closed formula over its
// connected parts, as in the basic format (basic_format.h: the same names,
// the same Props kept, addresses shown as (&name)), laid out in blocks:
// an "exists" line, then "LOCAL[", "PROP[" and "SEP[" blocks and an
// "FP_SPEC[" block, or "emp". Propositions are spelled by their enumerator
// names ("PROP_AND", "PROP_LE", ...) and are all parenthesised; memory atoms
// read "data_at(a, T, v)" and "undef_data_at(a, T)". An assertion with
// inline-assembly bindings prints in the inner format.
//
// Printers come as a text producer (a new string), a stream form and a
// standard-output form; naming modes and "locals" are as in the basic format.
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

char *ExprValTextPrimary(const ExprVal *expr, SymbolEnv *env, LocalList *locals,
                         const PrintNameContext *ctx);
char *LogicVarTextPrimary(int32_t id, SymbolEnv *env, LocalList *locals,
                          const PrintNameContext *ctx);
// "&name" or null, as LocalAddressTextBasic.
char *LocalAddressTextPrimary(LocalList *locals, SymbolEnv *env, int32_t id);
// The bare name of an atype, function or logic variable, or null.
char *SymbolNameTextPrimary(int32_t id, SymbolEnv *env, const PrintNameContext *ctx);
// "(", the arguments, ")"; the empty text when both lists are empty.
char *AppArgsTextPrimary(const PolyTypeList *type_args, const ExprValList *args, SymbolEnv *env,
                         LocalList *locals, const PrintNameContext *ctx);
char *PolyTypeTextPrimary(const PolyType *type, SymbolEnv *env, const PrintNameContext *ctx);
char *PropTextPrimary(const Prop *prop, SymbolEnv *env, LocalList *locals,
                      const PrintNameContext *ctx);
char *SepTextPrimary(const Sep *sep, SymbolEnv *env, LocalList *locals,
                     const PrintNameContext *ctx);
// The quantified ids' names, each followed by a blank; "" when none.
char *ExistListTextPrimary(const IdList *ids, SymbolEnv *env, LocalList *locals,
                           const PrintNameContext *ctx);
char *PropListTextPrimary(const PropList *list, SymbolEnv *env, LocalList *locals,
                          const PrintNameContext *ctx);
char *SepListTextPrimary(const SepList *list, SymbolEnv *env, LocalList *locals,
                         const PrintNameContext *ctx);
char *LocalEntryTextPrimary(const LocalListEntry *entry, SymbolEnv *env,
                            const PrintNameContext *ctx);
char *LocalListTextPrimary(const LocalList *list, SymbolEnv *env, const PrintNameContext *ctx);
char *FPSpecTextPrimary(const FPSpec *spec, SymbolEnv *env, const PrintNameContext *ctx);
char *FPSpecNlTextPrimary(const FPSpec *spec, SymbolEnv *env, const PrintNameContext *ctx);
char *FPSpecListTextPrimary(const FPSpecList *list, SymbolEnv *env, const PrintNameContext *ctx);
char *AssertionTextPrimary(Assertion *assertion, SymbolEnv *env, const PrintNameContext *ctx);
char *ReturnStateListTextPrimary(const ReturnStateList *list, SymbolEnv *env,
                                 const PrintNameContext *ctx);
// Plain names.
char *InvariantCaseStatesToStrPrimary(const InvCase *cases, SymbolEnv *env);

// ---- Entry points: plain names ----------------------------------------------

char *ExprValToStrPrimary(const ExprVal *expr, SymbolEnv *env);
void FPrintExprValPrimary(FILE *stream, const ExprVal *expr, SymbolEnv *env);
void PrintExprValPrimary(const ExprVal *expr, SymbolEnv *env);
// "(", the terms joined by ", ", ")".
void FPrintExprValListPrimary(FILE *stream, const ExprValList *list, SymbolEnv *env);
void PrintExprValListPrimary(const ExprValList *list, SymbolEnv *env);
char *LogicVarToStrPrimary(int32_t id, SymbolEnv *env);
void FPrintLogicVarPrimary(FILE *stream, int32_t id, SymbolEnv *env);
void PrintLogicVarPrimary(int32_t id, SymbolEnv *env);
// Fatal when id names nothing.
char *SymbolNameToStrPrimary(int32_t id, SymbolEnv *env);
// " : " and the logic variable's type.
void FPrintLogicVarTypePrimary(FILE *stream, int32_t id, SymbolEnv *env);
char *PolyTypeToStrPrimary(const PolyType *type, SymbolEnv *env);
void FPrintPolyTypePrimary(FILE *stream, const PolyType *type, SymbolEnv *env);
void PrintPolyTypePrimary(const PolyType *type, SymbolEnv *env);
void FPrintAppArgsPrimary(FILE *stream, const PolyTypeList *type_args, const ExprValList *args,
                          SymbolEnv *env);
// The list forms return 1 when they printed a non-empty text, else 0.
char *IdListToStrPrimary(const IdList *ids, SymbolEnv *env);
int FPrintIdListPrimary(FILE *stream, const IdList *ids, SymbolEnv *env);
int PrintIdListPrimary(const IdList *ids, SymbolEnv *env);
char *ExistListToStrPrimary(const IdList *ids, SymbolEnv *env);
int FPrintExistListPrimary(FILE *stream, const IdList *ids, SymbolEnv *env);
int PrintExistListPrimary(const IdList *ids, SymbolEnv *env);
char *PropToStrPrimary(const Prop *prop, SymbolEnv *env);
void FPrintPropPrimary(FILE *stream, const Prop *prop, SymbolEnv *env);
void PrintPropPrimary(const Prop *prop, SymbolEnv *env);
char *SepToStrPrimary(const Sep *sep, SymbolEnv *env);
void FPrintSepPrimary(FILE *stream, const Sep *sep, SymbolEnv *env);
void PrintSepPrimary(const Sep *sep, SymbolEnv *env);
void FPrintLocalEntryPrimary(FILE *stream, const LocalListEntry *entry, SymbolEnv *env);
void FPrintLocalListPrimary(FILE *stream, const LocalList *list, SymbolEnv *env);
void PrintLocalListPrimary(const LocalList *list, SymbolEnv *env);
void FPrintFPSpecPrimary(FILE *stream, const FPSpec *spec, SymbolEnv *env);
void PrintFPSpecPrimary(const FPSpec *spec, SymbolEnv *env);
void FPrintFPSpecNlPrimary(FILE *stream, const FPSpec *spec, SymbolEnv *env);
void PrintFPSpecNlPrimary(const FPSpec *spec, SymbolEnv *env);
// Nothing for an empty list.
void FPrintFPSpecListPrimary(FILE *stream, const FPSpecList *list, SymbolEnv *env);
// "FP_SPEC[", each specification after "\n" and followed by "\n", "]\n".
void FPrintFPSpecListNlPrimary(FILE *stream, const FPSpecList *list, SymbolEnv *env);
void FPrintAssertionBodyPrimary(FILE *stream, Assertion *assertion, SymbolEnv *env);
void PrintAssertionBodyPrimary(Assertion *assertion, SymbolEnv *env);
void FPrintAssertionFullPrimary(FILE *stream, Assertion *assertion, SymbolEnv *env);
void PrintAssertionFullPrimary(Assertion *assertion, SymbolEnv *env);
// Each assertion between "-------Assertion begin---------" and
// "-------Assertion end ----------" lines.
void FPrintAssertionBodiesPrimary(FILE *stream, AssertionList *list, SymbolEnv *env);
void PrintAssertionBodiesPrimary(AssertionList *list, SymbolEnv *env);
void FPrintAssertionFullsPrimary(FILE *stream, AssertionList *list, SymbolEnv *env);
void FPrintInvariantCaseStatesPrimary(FILE *stream, const InvCase *cases, SymbolEnv *env);
void PrintInvariantCaseStatesPrimary(const InvCase *cases, SymbolEnv *env);

// ---- Entry points: prepared names -------------------------------------------

// The lists are only borrowed; printed without locals.
char *PropListToStrPrimary(PropList *list, SymbolEnv *env);
void FPrintPropListPrimary(FILE *stream, PropList *list, SymbolEnv *env);
void PrintPropListPrimary(PropList *list, SymbolEnv *env);
char *SepListToStrPrimary(SepList *list, SymbolEnv *env);
void FPrintSepListPrimary(FILE *stream, SepList *list, SymbolEnv *env);
void PrintSepListPrimary(SepList *list, SymbolEnv *env);
char *AssertionToStrPrimary(Assertion *assertion, SymbolEnv *env);
void FPrintAssertionPrimary(FILE *stream, Assertion *assertion, SymbolEnv *env);
void PrintAssertionPrimary(Assertion *assertion, SymbolEnv *env);
// All assertions share one map; texts joined by "\n"; empty list: "".
char *AssertionListToStrPrimary(AssertionList *list, SymbolEnv *env);
void FPrintAssertionListPrimary(FILE *stream, AssertionList *list, SymbolEnv *env);
void PrintAssertionListPrimary(AssertionList *list, SymbolEnv *env);
char *ReturnStatesToStrPrimary(const ReturnStateList *list, SymbolEnv *env);
void FPrintReturnStatesPrimary(FILE *stream, const ReturnStateList *list, SymbolEnv *env);
void PrintReturnStatesPrimary(const ReturnStateList *list, SymbolEnv *env);
// A stored specification prints as a fresh instance, each list with its own
// prepared names.
void FPrintFuncSpecPrimary(FILE *stream, const FuncSpec *spec, SymbolEnv *env);
void PrintFuncSpecPrimary(const FuncSpec *spec, SymbolEnv *env);
// A statement's exits, each list with its own prepared names; "NULL" for no
// tuple.
void FPrintAsrtTuplePrimary(FILE *stream, const AsrtTuple *tuple, SymbolEnv *env);
void PrintAsrtTuplePrimary(const AsrtTuple *tuple, SymbolEnv *env);
