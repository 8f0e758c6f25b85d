// Texts and printouts in the assertion format the user selected
// (AssertionFormat: 0 user, 1 inner, 3 basic, 4 primary), and the
// user-format texts that the verifier asks for whatever the setting.
//
// A setting without printer (2, or anything outside those values) gives
// null from every string operation and prints nothing; callers accept
// null. Every list and record argument is only borrowed.
#pragma once

#include <cstdio>

struct Assertion;
struct AssertionList;
struct ExprVal;
struct ExprValList;
struct FuncSpec;
struct IdList;
struct InvCase;
struct PolyType;
struct PropList;
struct ReturnStateList;
struct SepList;
struct SymbolEnv;

// ---- New strings in the selected format ----------------------------------------

char *PropListToStr(PropList *list, SymbolEnv *env);
char *SepListToStr(SepList *list, SymbolEnv *env);
// A null assertion is "no assertion" in the user format and "NULL" in the inner one.
char *AssertionToStr(Assertion *assertion, SymbolEnv *env);
char *AssertionListToStr(AssertionList *list, SymbolEnv *env);
// The user format shows the given state alone; the others show it and every
// later state of its list, the last first.
char *ReturnStateToStr(ReturnStateList *state, SymbolEnv *env);

// ---- User-format texts -------------------------------------------------------------

char *PropListToUserStr(PropList *list, SymbolEnv *env);
char *SepListToUserStr(SepList *list, SymbolEnv *env);
char *AssertionToUserStr(Assertion *assertion, SymbolEnv *env);
char *AssertionListToUserStr(AssertionList *list, SymbolEnv *env);
char *AssertionWithReturnToUserStr(Assertion *assertion, const ExprVal *ret, SymbolEnv *env);
// Every branch of the list (a disjunction), each with the return value.
char *AssertionListWithReturnToUserStr(AssertionList *list, const ExprVal *ret, SymbolEnv *env);

// ---- Printouts in the selected format ------------------------------------------------
// The F forms write to the stream, the others to standard output. Terms,
// types, existentials and specifications print nothing in the user format.

void FPrintExistVarsByFormat(FILE *stream, const IdList *ids, SymbolEnv *env);
void PrintExistVarsByFormat(const IdList *ids, SymbolEnv *env);
void FPrintExprValByFormat(FILE *stream, const ExprVal *expr, SymbolEnv *env);
void PrintExprValByFormat(const ExprVal *expr, SymbolEnv *env);
void PrintPolyTypeByFormat(const PolyType *type, SymbolEnv *env);
void PrintExprValListByFormat(const ExprValList *list, SymbolEnv *env);
void PrintFuncSpecByFormat(const FuncSpec *spec, SymbolEnv *env);
void PrintPropListByFormat(PropList *list, SymbolEnv *env);
void PrintSepListByFormat(SepList *list, SymbolEnv *env);
void FPrintAssertionByFormat(FILE *stream, Assertion *assertion, SymbolEnv *env);
void PrintAssertionByFormat(Assertion *assertion, SymbolEnv *env);
// An empty list prints "No assertion.\n" in every format.
void FPrintAssertionListByFormat(FILE *stream, AssertionList *list, SymbolEnv *env);
void PrintAssertionListByFormat(AssertionList *list, SymbolEnv *env);
void PrintReturnStateByFormat(ReturnStateList *state, SymbolEnv *env);
// Prints the states gathered at the invariant cases to standard output in the
// selected assertion format: the basic form for 3, the inner form for 1; the
// other formats have no form for them and print nothing.
void InvCaseStatesPrintByFormat(const InvCase *cases, SymbolEnv *env);
