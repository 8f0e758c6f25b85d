// Lean definitions of the C structs whose value predicates the obligations
// use: a structure of logic values, a zero value, value and undefined-value
// predicates laying the fields out in memory, and, when arrays of the struct
// are used, a namespace of array predicates.
//
// Every writer takes an output stream that may be null for a dry run (same
// lookups and fatal checks, nothing written). Failures end the run through
// FatalSymexecError.
#pragma once

#include <cstdint>
#include <cstdio>

struct CType;
struct IdList;
struct RecordInfo;
struct SymbolEnv;

// Writes one struct and, first, the structs its fields use; `done` holds the
// ids already written and is extended in place (the caller frees it).
void LeanPrintRecordDefs(RecordInfo *record, IdList **done, SymbolEnv *env, FILE *file);
// The zero value of a field's C type.
void LeanPrintFieldZero(CType *ctype, SymbolEnv *env, FILE *file);
// The memory predicate of one field at `addr`; a null `value` means undefined.
void LeanPrintFieldStore(CType *ctype, const char *addr, const char *value, uint32_t depth,
                         SymbolEnv *env, FILE *file);
// New string: the Lean size of a C type.
char *LeanCTypeSizeof(CType *ctype, SymbolEnv *env);
