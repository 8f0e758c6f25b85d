// The Auto-VC-Checking report: a copy of the verified C file in which every
// obligation the automatic checks solved is a "/* !!! ... !!! */" block after
// its source line, and every call a block with the callee's With
// instantiation. Also owns the VC names (function name, kind, counters).
//
// The report is on exactly while ParasAutoVCCheckingReportStream is open. It
// is written once, from an exit handler, so every text is made when its record
// is added: the writer only copies the input and prints stored texts, and
// nothing it calls ends the process.
#pragma once

#include <cstdint>
#include <cstdio>

struct Assertion;
struct BinderGroup;
struct FuncCallWit;
struct HashMap;
struct PartialSolveWit;
struct PropList;
struct StringList;
struct SymbolEnv;

struct VcReportRecord {
  int32_t line;  // 0 when the obligation has no location
  char *vc_name;
  char *binder_text;
  char *solver_name;
  char *subst_text;
  char *mapping_text;
  char *leftover_text;
  char *sep_text;
  int32_t is_call;
  char *callee_name;
  char *with_text;
  char *post_exists_text;
  VcReportRecord *next;
};

// Counters, in the order of the report state.
enum VcCounterKind : int32_t {
  VC_COUNTER_ENTAIL = 0,
  VC_COUNTER_RETURN = 1,
  VC_COUNTER_WHICH_IMPLIES = 2,
  VC_COUNTER_PARTIAL_SOLVE = 3,
  VC_COUNTER_FUNC_CALL = 4,
  VC_COUNTER_COUNT = 5,
};

// The name is borrowed from the caller; the counters are zeroed.
void WitnessNamingBegin(const char *function_name);
void WitnessNamingEnd();
const char *WitnessNamingCurrent();  // null outside a function's checks
int32_t *VcCounter(VcCounterKind kind);

// New strings; null without a current function name. With count 1 the
// sub-index is unused; otherwise it is incremented first and used.
char *VcName(const char *kind, int32_t counter, int32_t count, int32_t *sub_index,
             const char *branch);
char *VcNameSuffixed(const char *kind, int32_t counter, const char *branch, const char *suffix);

// Appends a check record (texts copied); nothing without a VC name, a current
// function name or the report file.
void VcReportRecordAdd(int32_t line, const char *vc_name, const char *binder_text,
                       const char *solver_name, const char *subst_text, const char *mapping_text,
                       const char *leftover_text, const char *sep_text);
// Appends a call record (texts copied).
void VcReportCallRecordAdd(int32_t line, const char *vc_name, const char *callee_name,
                           const char *with_text, const char *post_exists_text,
                           const char *mapping_text, const char *leftover_text);
const VcReportRecord *VcReportRecords();  // oldest first

// New strings.
char *ExistMappingText(const HashMap *exist_mapping, const BinderGroup *target_exists,
                       const Assertion *source, SymbolEnv *env);
char *LeftoverPropsText(PropList *props, SymbolEnv *env);

void ExistOriginNote(int32_t id, const char *note);
void ExistOriginNoteFromCall(int32_t id);
const char *ExistOriginNoteOf(int32_t id);  // null without a note

void ReportSetCurrentCallee(const char *name);  // borrowed
// Takes over target; copies scopes and the callee name.
void FuncCallContextRecord(FuncCallWit *wit, Assertion *target, const StringList *scopes,
                           PartialSolveWit *partial);
int32_t FuncCallContextCount();
// 1 when a recorded call context holds this partial-solve witness.
int32_t FuncCallContextHasPartial(const PartialSolveWit *wit);
void FuncCallWitReport(FuncCallWit *list, SymbolEnv *env);

// Writes the report to ParasAutoVCCheckingReportStream once; input is
// CurrentInputPath.
void AutoVCCheckingReportWrite();
void VcReportRecordPrint(FILE *file, const VcReportRecord *record);
void VcReportRecordsFree();

// Clears the whole report state (the stream itself belongs to the options).
void AutoVcReportReset();
