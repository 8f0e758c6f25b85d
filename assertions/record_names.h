// Names and logic symbols generated for C structs and unions.
//
// Every record is represented in the logic by a family of symbols: a type
// "Record%s", a constructor, a zero value, field projections and updates,
// value and undefined-value predicates, union constructors and array-segment
// predicates. Names are derived afresh on every request from the whole
// record table (sorted by id), so they never depend on the order of the
// requests: two records whose names differ only in case get distinct names,
// the one with the lower id keeping its natural name. Every name function
// returns a new string that the caller frees.
//
// Three usage marks on each record (only ever set, only on defined records)
// tell the proof-file writers which definitions to emit. They live in the
// record's state words at the indices below.
#pragma once

#include <cstdint>

struct Atype;
struct CType;
struct FieldInfo;
struct RecordInfo;
struct SymbolEnv;

enum RecordMarkIndex : int32_t {
  RECORD_MARK_USED = 0,         // RecordInfo::state index: definitions needed at all
  RECORD_MARK_VALUES_USED = 1,  // value predicates needed
  RECORD_MARK_ARRAYS_USED = 2,  // array-segment predicates needed
};

char *IdentifierSafeName(const char *text);

// The environment may be null; names are then formed from the record alone.
char *RecordBaseName(const RecordInfo *record, SymbolEnv *env);
char *RecordNameOf(const RecordInfo *record, SymbolEnv *env);
char *RecordDisplayName(const RecordInfo *record, SymbolEnv *env);
char *RecordTypeName(const RecordInfo *record, SymbolEnv *env);
char *RecordPredName(const RecordInfo *record, SymbolEnv *env);
char *RecordUndefPredName(const RecordInfo *record, SymbolEnv *env);
char *RecordStoreAsElementName(const RecordInfo *record, SymbolEnv *env);
char *RecordArrayPredName(const RecordInfo *record, SymbolEnv *env);
char *RecordMakeFuncName(const RecordInfo *record, SymbolEnv *env);
char *RecordZeroFuncName(const RecordInfo *record, SymbolEnv *env);
char *RecordUpdateFuncName(const RecordInfo *record, const FieldInfo *field, SymbolEnv *env);
char *RecordRemainderPredName(const RecordInfo *record, const FieldInfo *field, SymbolEnv *env);
char *RecordUniqueFieldName(const FieldInfo *field, SymbolEnv *env);

// A new ATYPE_CONST of the record's logic type, declared with kind * when absent.
Atype *RecordTypeConstructor(RecordInfo *record, SymbolEnv *env);
// Declares the generated symbols of a defined record (nested records first).
void RecordGenerateDefinitions(RecordInfo *record, SymbolEnv *env);

void RecordMarkUsed(RecordInfo *record);
void RecordMarkValuesUsed(RecordInfo *record);
void RecordMarkArraysUsed(RecordInfo *record);
void RecordMarkFieldTypesUsed(CType *type);
bool RecordIsUsed(const RecordInfo *record);
bool RecordValuesUsed(const RecordInfo *record);
bool RecordArraysUsed(const RecordInfo *record);
