// Extern Coq items, renamings and marked names of the symbol environment,
// and the specification scopes of the function being defined.
//
// The item list is kept newest first; the printers reverse it around use.
// The renaming maps and the marked-name set own their strings.
#pragma once

#include <cstdint>
#include <cstdio>

struct SymbolEnv;
struct EnvTables;
struct ExternCoqItem;
struct func_info;
struct FuncSpec;
struct StringList;

// Puts {kind, text (taken over), no file, line 0} in front; returns it.
ExternCoqItem *EnvAddExternCoqItem(int32_t kind, char *text, ExternCoqItem **list);
ExternCoqItem *ExternCoqItemListReverse(ExternCoqItem *list);
// "%s.\n" for items of kind 0, 2 and above 4, in list order.
void EnvPrintExternCoqItems(SymbolEnv *env, FILE *stream);

// A second renaming of a name is fatal. Coq and strategy renamings take the
// strings over; the Lean renaming stores copies.
void EnvAddCoqRenaming(char *name, char *printed, SymbolEnv *env);
void EnvAddLeanRenaming(const char *name, const char *printed, SymbolEnv *env);
void EnvAddStrategyRenaming(char *name, char *printed, SymbolEnv *env);
void EnvAddMarkedName(const char *name, SymbolEnv *env);
const char *EnvFindCoqRenaming(const char *name, SymbolEnv *env);
const char *EnvFindLeanRenaming(const char *name, SymbolEnv *env);
const char *EnvFindStrategyRenaming(const char *name, SymbolEnv *env);
bool EnvIsMarkedName(const char *name, SymbolEnv *env);

// Creates the FpSpec constant "FnPtrSpec::<function>::<specification>" of a
// specification with Require and Ensure branches, once: its id goes into the
// specification, its display name "FnPtrSpec.<function>.<specification>" is
// bound in the innermost scope and recorded as its Coq renaming.
void EnvRegisterFnPtrSpec(func_info *func, FuncSpec *spec, SymbolEnv *env);
// Calls back once per specification instance of the function being defined
// (those the filter names, when given), with the instance's type
// parameters, With and parameter variables in a scope below the function's
// own scopes. Returns 0 when there is nothing to iterate over, else 1.
int32_t EnvForEachFunctionSpec(SymbolEnv *env, StringList *filter,
                               void (*callback)(void *instance, SymbolEnv *env, void *data),
                               void *data);
// Reads only. The number of callbacks EnvForEachFunctionSpec would make with
// the filter (which it, not this, checks for unknown names).
int32_t EnvCountFunctionSpecs(SymbolEnv *env, const StringList *filter);
