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
// The entry points it shares with the primary format are declared in
// format_entry_points.h (PropToStrBasic, FPrintAssertionBasic, ...): text
// producers, plain-name and prepared-name printers. Here are its own.
//
// Every failure is a fatal symexec error.
#pragma once

#include <cstdint>
#include <cstdio>

#include "SymExec/SymExec/WitnessDef/PrintName.h"

struct AsrtTuple;
struct FuncSpec;

#define ORVO_FORMAT_SUFFIX Basic
#include "assertions/format_entry_points.h"
#undef ORVO_FORMAT_SUFFIX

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
// Each name followed by a blank; or null when empty.
char *IdListTextBasic(const IdList *ids, SymbolEnv *env, const PrintNameContext *ctx);
// The quantified ones (no address, no LOGIC_FREE variable), each followed by
// a blank; or null when none.
char *ExistListTextBasic(const IdList *ids, SymbolEnv *env, LocalList *locals,
                         const PrintNameContext *ctx);
char *LocalEntryTextBasic(const LocalListEntry *entry, SymbolEnv *env, const PrintNameContext *ctx);
// Or null for no bindings.
char *LocalListTextBasic(const LocalList *list, SymbolEnv *env, const PrintNameContext *ctx);
char *FPSpecTextBasic(const FPSpec *spec, SymbolEnv *env, const PrintNameContext *ctx);
// "FP_SPEC[", each text followed by "\n", "]\n"; "" for an empty list.
char *FPSpecListTextBasic(const FPSpecList *list, SymbolEnv *env, const PrintNameContext *ctx);

// ---- Entry points -----------------------------------------------------------

// "FP_SPEC[", the texts joined by "\n  ", "]\n"; nothing for an empty list.
void FPrintFPSpecListJoinedBasic(FILE *stream, const FPSpecList *list, SymbolEnv *env);
// A stored specification is closed: it prints as a fresh instance
// (FuncSpecInstantiate, which adds symbols to the environment); plain names.
void FPrintFuncSpecBasic(FILE *stream, const FuncSpec *spec, SymbolEnv *env);
void PrintFuncSpecBasic(const FuncSpec *spec, SymbolEnv *env);
// A statement's exits, each list in plain names; "NULL" for no tuple.
void FPrintAsrtTupleBasic(FILE *stream, const AsrtTuple *tuple, SymbolEnv *env);
void PrintAsrtTupleBasic(const AsrtTuple *tuple, SymbolEnv *env);
