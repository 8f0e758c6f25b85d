// The inner assertion format: the "PROP LOCAL SEP" rendering of assertions
// and of their pieces (terms, logic types, propositions, atoms, blocks).
//
// Every printer has three forms: a text producer returning a new string the
// caller frees, a stream form (the same text through PrintTextAndFree) and
// a standard-output form. Whole assertions, assertion lists and the Prop or
// Sep lists printed on their own use prepared names (a PrintNameMap made for
// the printout); single terms, types, propositions and atoms use plain
// names, where a name carries its id as suffix (print_names.h).
//
// Unlike a literal reading of the layout, an operand of a binary connective
// that is itself a binary connective or a quantifier is written in
// parentheses: otherwise `(a || b) && c` and `a || (b && c)` would print
// alike.
//
// Every failure is a fatal symexec error.
#pragma once

#include <cstdint>
#include <cstdio>

#include "SymExec/SymExec/WitnessDef/PrintName.h"

struct AsrtTuple;
struct Assertion;
struct AssertionList;
struct InvCase;
struct ReturnStateList;
struct ExprVal;
struct ExprValList;
struct FuncSpec;
struct FPSpec;
struct FPSpecList;
struct IdList;
struct LocalList;
struct LocalListEntry;
struct PolyType;
struct PolyTypeList;
struct Prop;
struct PropList;
struct Sep;
struct SepList;
struct SymbolEnv;

// The constants printed under their limit names.
constexpr uint64_t kInnerIntMax = 2147483647ULL;
constexpr uint64_t kInnerUintMax = 4294967295ULL;
constexpr uint64_t kInnerInt64Max = 9223372036854775807ULL;
constexpr uint64_t kInnerUint64Max = 18446744073709551615ULL;

// ---- Text producers (new strings; ctx over a prepared map or empty) -------

char *ExprValTextInner(const ExprVal *expr, SymbolEnv *env, const PrintNameContext *ctx);
char *LogicVarTextInner(int32_t id, SymbolEnv *env, const PrintNameContext *ctx);
char *AppArgsTextInner(const PolyTypeList *type_args, const ExprValList *args, SymbolEnv *env,
                       const PrintNameContext *ctx);
char *PolyTypeTextInner(const PolyType *type, SymbolEnv *env, const PrintNameContext *ctx);
char *PropTextInner(const Prop *prop, SymbolEnv *env, const PrintNameContext *ctx);
char *SepTextInner(const Sep *sep, SymbolEnv *env, const PrintNameContext *ctx);
char *ExistListTextInner(const IdList *ids, SymbolEnv *env, const PrintNameContext *ctx);
char *PropListTextInner(const PropList *list, SymbolEnv *env, const PrintNameContext *ctx);
char *LocalEntryTextInner(const LocalListEntry *entry, SymbolEnv *env,
                          const PrintNameContext *ctx);
char *LocalListTextInner(const LocalList *list, SymbolEnv *env, const PrintNameContext *ctx);
char *SepListTextInner(const SepList *list, SymbolEnv *env, const PrintNameContext *ctx);
// An FP_SPEC_FUNC specification prints as FPSpecFuncToStr gives it.
char *FPSpecTextInner(const FPSpec *spec, SymbolEnv *env, const PrintNameContext *ctx);
char *FPSpecListTextInner(const FPSpecList *list, SymbolEnv *env, const PrintNameContext *ctx);
char *FPSpecListBlockTextInner(const FPSpecList *list, SymbolEnv *env,
                               const PrintNameContext *ctx);
char *AssertionTextInner(Assertion *assertion, SymbolEnv *env, const PrintNameContext *ctx);
char *AssertionBodyTextInner(Assertion *assertion, SymbolEnv *env, const PrintNameContext *ctx);
// Each state from the last to the first: "Return Value: ", its value, a line
// break and the whole assertion.
char *ReturnStateListTextInner(const ReturnStateList *list, SymbolEnv *env,
                               const PrintNameContext *ctx);
// An FP_SPEC_FUNC specification in annotation syntax (the user format's
// tree, rendered); "" for null or a predicate. It prints a fresh instance of
// the function's specification, so it adds symbols to the environment.
char *FPSpecFuncToStr(const FPSpec *spec, SymbolEnv *env, const PrintNameContext *ctx);

// ---- Entry points: plain names ----------------------------------------------

char *ExprValToStrInner(const ExprVal *expr, SymbolEnv *env);
void FPrintExprValInner(FILE *stream, const ExprVal *expr, SymbolEnv *env);
void PrintExprValInner(const ExprVal *expr, SymbolEnv *env);
// "(", the terms joined by ", ", ")".
void FPrintExprValListInner(FILE *stream, const ExprValList *list, SymbolEnv *env);
void PrintExprValListInner(const ExprValList *list, SymbolEnv *env);
char *LogicVarToStrInner(int32_t id, SymbolEnv *env);
void FPrintLogicVarInner(FILE *stream, int32_t id, SymbolEnv *env);
void PrintLogicVarInner(int32_t id, SymbolEnv *env);
// " : " and the logic variable's type.
void FPrintLogicVarTypeInner(FILE *stream, int32_t id, SymbolEnv *env);
char *PolyTypeToStrInner(const PolyType *type, SymbolEnv *env);
void FPrintPolyTypeInner(FILE *stream, const PolyType *type, SymbolEnv *env);
void PrintPolyTypeInner(const PolyType *type, SymbolEnv *env);
void FPrintAppArgsInner(FILE *stream, const PolyTypeList *type_args, const ExprValList *args,
                        SymbolEnv *env);
char *PropToStrInner(const Prop *prop, SymbolEnv *env);
void FPrintPropInner(FILE *stream, const Prop *prop, SymbolEnv *env);
void PrintPropInner(const Prop *prop, SymbolEnv *env);
char *SepToStrInner(const Sep *sep, SymbolEnv *env);
void FPrintSepInner(FILE *stream, const Sep *sep, SymbolEnv *env);
void PrintSepInner(const Sep *sep, SymbolEnv *env);
void FPrintExistListInner(FILE *stream, const IdList *ids, SymbolEnv *env);
void PrintExistListInner(const IdList *ids, SymbolEnv *env);
void FPrintLocalEntryInner(FILE *stream, const LocalListEntry *entry, SymbolEnv *env);
void FPrintLocalListInner(FILE *stream, const LocalList *list, SymbolEnv *env);
void PrintLocalListInner(const LocalList *list, SymbolEnv *env);
void FPrintFPSpecInner(FILE *stream, const FPSpec *spec, SymbolEnv *env);
void PrintFPSpecInner(const FPSpec *spec, SymbolEnv *env);
void FPrintFPSpecListInner(FILE *stream, const FPSpecList *list, SymbolEnv *env);
void FPrintFPSpecListBlockInner(FILE *stream, const FPSpecList *list, SymbolEnv *env);
void FPrintAssertionBodyInner(FILE *stream, Assertion *assertion, SymbolEnv *env);
void PrintAssertionBodyInner(Assertion *assertion, SymbolEnv *env);
// The bodies of the list's assertions, separated by "\n".
void FPrintAssertionBodiesInner(FILE *stream, AssertionList *list, SymbolEnv *env);

// ---- Entry points: prepared names -------------------------------------------

// The lists are only borrowed.
char *PropListToStrInner(PropList *list, SymbolEnv *env);
void FPrintPropListInner(FILE *stream, PropList *list, SymbolEnv *env);
void PrintPropListInner(PropList *list, SymbolEnv *env);
char *SepListToStrInner(SepList *list, SymbolEnv *env);
void FPrintSepListInner(FILE *stream, SepList *list, SymbolEnv *env);
void PrintSepListInner(SepList *list, SymbolEnv *env);
char *AssertionToStrInner(Assertion *assertion, SymbolEnv *env);
void FPrintAssertionInner(FILE *stream, Assertion *assertion, SymbolEnv *env);
void PrintAssertionInner(Assertion *assertion, SymbolEnv *env);
// All assertions share one map; texts joined by "\n"; empty list: "".
char *AssertionListToStrInner(AssertionList *list, SymbolEnv *env);
void FPrintAssertionListInner(FILE *stream, AssertionList *list, SymbolEnv *env);
void PrintAssertionListInner(AssertionList *list, SymbolEnv *env);

// A stored specification is closed: it prints as a fresh instance
// (FuncSpecInstantiate, which adds symbols to the environment), each of its
// lists in prepared names; the binder line shows the instance's names.
void FPrintFuncSpecInner(FILE *stream, const FuncSpec *spec, SymbolEnv *env);
void PrintFuncSpecInner(const FuncSpec *spec, SymbolEnv *env);

// Returned states, all prepared into one map; empty list: "".
char *ReturnStatesToStrInner(ReturnStateList *list, SymbolEnv *env);
void FPrintReturnStatesInner(FILE *stream, ReturnStateList *list, SymbolEnv *env);
void PrintReturnStatesInner(ReturnStateList *list, SymbolEnv *env);

// The bodies of the states gathered at the invariant cases (every case,
// every group, every assertion, in order), plain names, joined by "\n".
char *InvariantCaseStatesToStrInner(const InvCase *cases, SymbolEnv *env);
void FPrintInvariantCaseStatesInner(FILE *stream, const InvCase *cases, SymbolEnv *env);
void PrintInvariantCaseStatesInner(const InvCase *cases, SymbolEnv *env);

// The three exit lists of a statement under their title lines, between two
// rules of 52 dashes; each list prepared on its own.
void FPrintAsrtTupleInner(FILE *stream, const AsrtTuple *tuple, SymbolEnv *env);
void PrintAsrtTupleInner(const AsrtTuple *tuple, SymbolEnv *env);
