// Constant folding and simplification of logic terms.
//
// ConstantFold gives the exact value of an integer term, computed with
// BigConst under the target data model (SIZE_MAX follows "--arch");
// ExprValSimplify gives a copy in which every known integer subterm that fits
// 64 bits is a constant, string and list built-ins over literal data are
// expanded, and element access into known lists and strings is evaluated.
// Built-in symbols of the prelude are recognised by name: a logic extern
// that the user renamed for Coq or Lean is never taken for the built-in.
//
// Nothing here changes its arguments; every result is new and the caller's.
// Division or modulo by zero and out-of-range shifts or widths inside a term
// stop the run with the BigConst messages, even when the rest of the term has
// no value.
#pragma once

#include <cstdint>

struct BigConst;
struct ExprVal;
struct ExprValList;
struct LogicVar;
struct SymbolEnv;

// Null when the term (or null) has no constant value.
BigConst *ConstantFold(const ExprVal *term, SymbolEnv *env);
// Null for a null term or a tag outside the known ones.
ExprVal *ExprValSimplify(const ExprVal *term, SymbolEnv *env);
// Null for a null list; an empty list gives a new empty list.
ExprValList *ExprValListSimplify(const ExprValList *list, SymbolEnv *env);
// Writes a top-level chain of pointer offsets as base + index * size. The size
// is the constant byte size when an environment is given, else a size term.
ExprVal *ExprValLowerPtrOffset(const ExprVal *term, SymbolEnv *env);
// Takes the constant over; a negative value becomes the negation of its
// magnitude. A magnitude above 64 bits is fatal. Null gives null.
ExprVal *ExprValFromConstant(BigConst *value);

bool ExprValIsBuiltinApp(const ExprVal *term, SymbolEnv *env, const char *name);
// The newest logic extern of that name with no Coq or Lean renaming.
LogicVar *EnvFindBuiltinExtern(const char *name, SymbolEnv *env);
// Whether var is the built-in of that name (an extern that nobody renamed).
bool LogicVarIsBuiltinNamed(const LogicVar *var, SymbolEnv *env, const char *name);
// True with the value for a constant in [0, 2^64); the constant is kept.
bool BigConstToUint64IfFits(const BigConst *value, uint64_t *out);
// Counts the "cons" cells along the tail; true only when the chain ends in
// "nil".
bool ExprValConsListLength(const ExprVal *term, SymbolEnv *env, uint64_t *count);
// Element index of a known list (string expansion, repeat, replace, cons
// chain), or null when it cannot be told.
ExprVal *ExprValListElementAt(const ExprVal *list, uint64_t index, SymbolEnv *env);
// A "cons"/"nil" list over Z of constants in array order; null when "nil" or
// "cons" is missing.
ExprVal *ExprValZListFromValues(const uint64_t *values, uint64_t count, SymbolEnv *env);
