// The built-in logic prelude.
//
// EnvInitBuiltin fills a fresh environment: built-in atypes, logic constants,
// functions and predicates with fixed ids, their alias names, the integer
// array predicate families, the 128-bit typedef names and (unless
// "--no-CRules") the Extern Coq item importing the C rules module. Generated
// proof files and rule texts rely on these names and ids, and the fresh ids
// that follow depend on the registration order: do not reorder.
#pragma once

#include <cstdint>

struct SymbolEnv;
struct atype;
struct Kind;
struct Atype;

void EnvInitBuiltin(SymbolEnv *env);

// Explicit-id registrations; both take the caller's reference.
atype *EnvAddBuiltinAtype(int32_t id, const char *name, Kind *kind, SymbolEnv *env);
void EnvAddBuiltinLogicConst(int32_t id, const char *name, Atype *type, SymbolEnv *env);

// The atype "option" visible through the scopes, created with a fresh id and
// the given kind when there is none; the kind is released when it exists.
atype *EnvOptionAtype(Kind *kind, SymbolEnv *env);

// Registers T.m and T::m (each only when the name is not yet a logic variable)
// and releases the caller's reference on the type.
void EnvAddArrayFamilyMember(const char *family, const char *member, Atype *type, SymbolEnv *env);
void EnvAddIntArrayFamily(const char *family, SymbolEnv *env);
// Floating-point families are registered on demand; element takes a reference.
void EnvAddFloatArrayFamily(const char *family, Atype *element, SymbolEnv *env);
void EnvAddFloatArrayFamilies(SymbolEnv *env);
void EnvDeclareFloatArrayPredicates(SymbolEnv *env);  // the executor's name for the above
