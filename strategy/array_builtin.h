// The ten array element types of the built-in array strategies, indexed 0-9:
// Bool, Char, UChar, Short, UShort, Int, UInt, Int64, UInt64, Ptr.
//
// A program's uses of arrays are recorded per environment in two masks of the
// SymbolEnv (bit i for type i): "triggered" once something uses arrays of the
// type, "loaded" once its generated strategy texts are in the library. Both
// only ever gain bits. The classifications below map the various views of a
// type (C type, Nimbratype, storage type, predicate id or name) to an index.
#pragma once

#include <cstdint>

struct Assertion;
struct AssertionList;
struct CType;
struct Nimbratype;
struct StoreCType;
struct SymbolEnv;

enum : int32_t { ARRAY_BUILTIN_TYPE_COUNT = 10 };

// "Bool" ... "Ptr"; "Invalid" for any other index.
const char *arrayBuiltinTypeName(int32_t index);

// The element index of a C type (aliases resolved; long by the data model;
// pointers 9, enums by their compatible type: 6 unsigned, 5 int), else -1.
int32_t arrayBuiltinIndexOfCType(CType *ctype);
// _Bool 0; 8-, 16-, 32- and 64-bit integers 1-8 (signed first); pointer 9;
// enum 5; else (null included) -1.
int32_t arrayBuiltinIndexOfNimbratype(const Nimbratype *type);
// BOOL, I8 ... U64 give 0-8, PTR 9, else (null included) -1.
int32_t arrayBuiltinIndexOfStoreCType(const StoreCType *type);
// Built-in array predicate ids 81-90 and undefined-array ids 101-110, else -1.
int32_t arrayBuiltinIndexOfPredicateId(int32_t id);
// The string-literal predicates give 1 (Char); else the first type whose store
// or undefined-store predicate is the name, or whose module joined to an array
// predicate suffix by "." or "::" is; else (null included) -1.
int32_t arrayBuiltinIndexOfPredicateName(const char *name);

// Sets the triggered bit; the first time, traces "[array-builtin] triggered
// type=%s source=%s" (source "unknown" when null) when tracing is on and the
// quiet switch off. An index outside 0-9 or a null environment does nothing.
void markArrayBuiltinTriggered(SymbolEnv *env, int32_t index, const char *source);
void markArrayBuiltinTriggeredNoSource(SymbolEnv *env, int32_t index);
void markArrayBuiltinLoaded(SymbolEnv *env, int32_t index);
// 0 or 1; 0 for an index outside 0-9 or a null environment.
int32_t isArrayBuiltinTriggered(SymbolEnv *env, int32_t index);
int32_t isArrayBuiltinLoaded(SymbolEnv *env, int32_t index);

// Marks triggered the element types that the assertion's separation atoms
// use: array predicates (by built-in id or by name) and array atoms. Null
// assertion or environment: nothing.
void scanAssertionArrayBuiltins(Assertion *assertion, SymbolEnv *env);
void scanAssertionListArrayBuiltins(AssertionList *list, SymbolEnv *env);

// Loads the generated texts of every triggered type not loaded yet, index
// order, marking each loaded and tracing "[array-builtin] loaded type=%s".
// Null environment, or nothing to load: nothing.
void loadTriggeredArrayStrategies(SymbolEnv *env);
