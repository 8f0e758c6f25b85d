// The primary assertion format: an assertion as a closed formula over its
// connected parts, as in the basic format (basic_format.h: the same names,
// the same Props kept, addresses shown as (&name)), laid out in blocks:
// an "exists" line, then "LOCAL[", "PROP[" and "SEP[" blocks and an
// "FP_SPEC[" block, or "emp". Propositions are spelled by their enumerator
// names ("PROP_AND", "PROP_LE", ...) and are all parenthesised; memory atoms
// read "data_at(a, T, v)" and "undef_data_at(a, T)". An assertion with
// inline-assembly bindings prints in the inner format.
//
// The entry points it shares with the basic format are declared in
// format_entry_points.h (PropToStrPrimary, FPrintAssertionPrimary, ...);
// naming modes and "locals" are as there. Here are its own.
//
// Every failure is a fatal symexec error.
#pragma once

#include <cstdint>
#include <cstdio>

#include "SymExec/SymExec/WitnessDef/PrintName.h"

struct AsrtTuple;
struct FuncSpec;

#define ORVO_FORMAT_SUFFIX Primary
#include "assertions/format_entry_points.h"
#undef ORVO_FORMAT_SUFFIX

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
// Each name followed by a blank; "" when empty.
char *IdListTextPrimary(const IdList *ids, SymbolEnv *env, const PrintNameContext *ctx);
// The quantified ids' names, each followed by a blank; "" when none.
char *ExistListTextPrimary(const IdList *ids, SymbolEnv *env, LocalList *locals,
                           const PrintNameContext *ctx);
char *LocalEntryTextPrimary(const LocalListEntry *entry, SymbolEnv *env,
                            const PrintNameContext *ctx);
char *LocalListTextPrimary(const LocalList *list, SymbolEnv *env, const PrintNameContext *ctx);
char *FPSpecTextPrimary(const FPSpec *spec, SymbolEnv *env, const PrintNameContext *ctx);
char *FPSpecNlTextPrimary(const FPSpec *spec, SymbolEnv *env, const PrintNameContext *ctx);
// "FP_SPEC[", the texts joined by "\n  ", "]\n"; "" for an empty list.
char *FPSpecListTextPrimary(const FPSpecList *list, SymbolEnv *env, const PrintNameContext *ctx);

// ---- Entry points -----------------------------------------------------------

// Plain names; fatal when id names nothing.
char *SymbolNameToStrPrimary(int32_t id, SymbolEnv *env);
void FPrintFPSpecNlPrimary(FILE *stream, const FPSpec *spec, SymbolEnv *env);
void PrintFPSpecNlPrimary(const FPSpec *spec, SymbolEnv *env);
// "FP_SPEC[", each specification after "\n" and followed by "\n", "]\n";
// nothing for an empty list.
void FPrintFPSpecListNlPrimary(FILE *stream, const FPSpecList *list, SymbolEnv *env);
// A stored specification prints as a fresh instance, each list with its own
// prepared names.
void FPrintFuncSpecPrimary(FILE *stream, const FuncSpec *spec, SymbolEnv *env);
void PrintFuncSpecPrimary(const FuncSpec *spec, SymbolEnv *env);
// A statement's exits, each list with its own prepared names; "NULL" for no
// tuple.
void FPrintAsrtTuplePrimary(FILE *stream, const AsrtTuple *tuple, SymbolEnv *env);
void PrintAsrtTuplePrimary(const AsrtTuple *tuple, SymbolEnv *env);
