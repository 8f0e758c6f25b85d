// Coq counterparts of the program's records: the heap-model file (record
// types, value and undefined-value predicates, their lemmas and the
// element-store modules of records kept in arrays) and the composite
// definitions with their field type codes.
//
// Records are written only when defined and marked values-used, each at
// most once per file, the records a field holds by value first. Every text
// function returns a new string the caller frees.
//
// 128-bit integer fields are 16-byte cells ("Int128", "4 * 4") and long
// double fields use "LongDoubleArray" and "sizeof(LONGDOUBLE)": a 4-byte
// model of a 16-byte field would let array elements overlap.
//
// Failures (CoqPrintFieldType only) are fatal errors of kind coq.
#pragma once

#include <cstdint>
#include <cstdio>

struct CType;
struct EnumInfo;
struct FieldInfo;
struct IdList;
struct RecordInfo;
struct SymbolEnv;

int CoqHeapModelNeeded(SymbolEnv *env);
void CoqPrintHeapModelFile(SymbolEnv *env, FILE *out);
// written: the ids already written to this stream; the record's id is added.
void CoqPrintRecordHeapModel(RecordInfo *record, SymbolEnv *env, IdList **written, FILE *out);

void CoqPrintComposites(SymbolEnv *env, FILE *out);
void CoqPrintStructComposites(SymbolEnv *env, FILE *out);
void CoqPrintUnionComposites(SymbolEnv *env, FILE *out);
void CoqPrintFieldList(const FieldInfo *fields, FILE *out);
void CoqPrintFieldType(CType *type, FILE *out);
void CoqPrintStructTagName(const RecordInfo *record, int quote, FILE *out);
void CoqPrintEnumTagName(const EnumInfo *info, int quote, FILE *out);

char *CoqLowerIdent(const char *name);
char *CoqFieldLogicType(CType *type, SymbolEnv *env);
char *CoqArrayModuleName(CType *element, SymbolEnv *env);
char *CoqStoreWord(CType *type);  // null for records
char *CoqZeroValue(CType *type, SymbolEnv *env);
char *CoqSizeofExpr(CType *type);
char *CoqStoreSizeExpr(CType *type);
