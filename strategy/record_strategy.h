// Record strategies: the rule text generated for each defined struct, loaded
// into the library the first time the solver finds the struct in a goal, and
// written out on request into a folder.
//
// A struct's text ("builtin/struct_B.strategies", B the struct's base name)
// unfolds the struct's value predicate into field cells and folds them back,
// simplifies projections, updates and the zero value, treats the undefined
// struct alike and splits and joins arrays of the struct. Its rules carry the
// struct as their origin, so the solver tries them only while the struct is
// in the goal.
//
// Two marks live in the record's state words (indices below): strategies
// loaded and exported; each is set once and never cleared.
//
// A struct whose text cannot type (no fields; a field, also through nested
// structs, that is an array of arrays or of long double) gets no rules: the
// load sets the mark, warns "record strategy: no rules for struct %s: %s" and
// the run goes on; goals over such a struct stay unsolved. Export skips it.
#pragma once

#include <cstdint>

struct CType;
struct FieldInfo;
struct RecordInfo;
struct StoreCType;
struct SymbolEnv;

enum RecordStrategyMarkIndex : int32_t {
  RECORD_MARK_STRATEGIES_LOADED = 3,
  RECORD_MARK_STRATEGIES_EXPORTED = 4,
};

// Field terms; every text is new and the caller frees it.
char *recordFieldCellText(const RecordInfo *record, const FieldInfo *field, const char *base,
                          const char *value, SymbolEnv *env);
char *recordFieldUndefCellText(const RecordInfo *record, const FieldInfo *field, const char *base,
                               SymbolEnv *env);
// A new storage type; a null type stops with "record strategy: missing field CType".
StoreCType *recordFieldStoreCType(CType *type, SymbolEnv *env);
char *recordFieldArrayModule(CType *element, SymbolEnv *env);
char *recordFieldZeroTerm(CType *type, SymbolEnv *env);
char *recordFieldLogicTypeArg(CType *type, SymbolEnv *env);
bool recordFieldHasZero(CType *type);
char *recordConstructorTerm(const RecordInfo *record, bool pattern, SymbolEnv *env);
// mode 0 defined cells, 1 undefined cells, 2 either.
char *recordAnyFieldPattern(const RecordInfo *record, const char *base, const char *prefix, int32_t mode,
                            SymbolEnv *env);

// Why the struct's text cannot load (a new text), or null when it can.
char *recordStrategySkipReason(const RecordInfo *record, SymbolEnv *env);

// The whole text of a struct; new, the caller frees it.
char *generateRecordStrategyText(RecordInfo *record, SymbolEnv *env);
// Appends one element-return rule of the array section.
void appendRecordArrayElementRule(char **text, uint32_t id, int32_t level, bool segment, bool replace,
                                  bool shape, const RecordInfo *record, SymbolEnv *env, const char *module);
// Appends a template piece with its @NAME@ placeholders replaced; values are
// MODULE, PRED, UNDEF, TYPE and CTYPE in that order (null: no value).
void expandRecordArrayTemplate(char **text, const char *piece, const char *const values[5]);
// The four fixed pieces of the array section (index 0-3), unexpanded.
const char *recordArrayTemplatePiece(int32_t index);

// Generates and loads the struct's text once; null, a union, an undefined
// struct or one loaded already: nothing.
void loadRecordStrategies(RecordInfo *record, SymbolEnv *env);

// Writes "struct_B.strategies" into the folder (made with its parents).
void exportRecordStrategyFile(RecordInfo *record, const char *folder, SymbolEnv *env);
// Exports every used struct not exported yet into the folder of
// --export-record-strategy-dir; whether anything was written.
bool exportRecordStrategies(SymbolEnv *env);

// For the snapshot check of strategy loading: the struct whose text a name
// "builtin/struct_B.strategies" stands for, or null.
RecordInfo *recordOfStrategyTextName(const char *name, SymbolEnv *env);
