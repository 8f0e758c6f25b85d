// The verification report: the outcome of one run, printed as one JSON object.
//
// There is one process-wide report (VerifyReportCurrent). Hints and, in JSON
// output, fatal errors and warnings go into its diagnostic chain; the
// dispatcher records specification derivations; the executor links one
// function entry per verified function and hands it the function's
// witnesses. The report holds at most one error diagnostic: every later
// error is merged into the first, which is how the hints given before a
// fatal error become that error's notes.
//
// The report borrows the run's environment (env), set by whoever builds it:
// printing assertions, counting inline-assembly units and the Extern Coq
// order all need it. Without one no unit is counted, and an outcome or a
// derivation text that has an assertion to print stops with an internal
// error naming the operation.
//
// Function entries are linked at the end of vcEntries; the current entry is
// the last one linked, and the JSON lists them from the last to the first.
#pragma once

#include <cstdint>
#include <cstdio>

#include "assertions/binder.h"
#include "common/diag.h"
#include "common/json.h"
#include "common/list.h"

struct AssertionList;
struct CTypeList;
struct PrintableWitnessSet;
struct StmtOutcome;
struct SymState;
struct SymbolEnv;
struct WitnessSet;

// ---- Small list operations --------------------------------------------------
// A generic singly linked list of borrowed values and a two-field record
// whose first field may hold such a list.

struct ReportList {
  void *value;
  ReportList *next;
};

struct ReportPair {
  void *first;
  void *second;
};

ReportPair *newReportPair(void *first, void *second);
// second after the last node of first; a null first gives second; a null
// second, or second being first, leaves first.
ReportList *chainConcat(ReportList *first, ReportList *second);
// In place; returns the new head.
ReportList *chainReverse(ReportList *list);
// value in a new node in front of the list in record->first; returns the
// node, or null when the record or the value is missing.
ReportList *reportListPrepend(ReportPair *record, void *value);
// chain at the end of the list in record->first unless it is that list's
// head; returns the head (null without record).
ReportList *reportListAppendChain(ReportPair *record, ReportList *chain);
// Frees the nodes only.
void ReportListFree(ReportList *list);

// ---- Records ------------------------------------------------------------------

// One declared derivation of a target specification from a source
// specification of the same function.
struct SpecDerivation {
  SourceLocation *location;  // owned; file none when created, column 0
  char *function;            // owned, may be null
  int32_t solved;            // non-zero: solved automatically
  char *goalName;            // "%s_derive_%s_by_%s"
  char *sourceSpec;
  char *targetSpec;
  char *comment;  // "%s derived_by %s"
  int32_t endLine;
  AssertionList *sourcePre;  // owned copies or null
  AssertionList *sourcePost;
  AssertionList *targetPre;
  AssertionList *targetPost;
  CTypeList *parameterTypes;  // owned copy or null
  // The binder groups of each side's specification instance: its parameter
  // variables and its return variable (owned; empty when created).
  BinderGroup sourceParamGroup;
  BinderGroup sourceReturnGroup;
  BinderGroup targetParamGroup;
  BinderGroup targetReturnGroup;
  SpecDerivation *next;
};

// The conditions recorded for one verified function.
struct FunctionVCEntry {
  char *function;                  // owned copy, may be null
  PrintableWitnessSet *witnesses;  // owned, null until witnesses are handed over
  int32_t witnessTexts;            // 1: the set keeps each obligation's texts (the default)
};

struct VerifyReport {
  char *file;                    // owned, may be null
  char *function;                // owned, may be null
  char *status;                  // owned: "success" when created, "failed" after a fatal error
  StringList *loadedStrategies;  // each name once, in load order
  Diagnostic *diagnostics;       // owned chain
  StmtOutcome *outcome;          // owned, may be null
  SpecDerivation *derivations;   // owned, in insertion order
  ReportList *vcEntries;         // owned FunctionVCEntry values, oldest first
  SymbolEnv *env;                // borrowed, may be null
  int32_t verifiesFunctions;     // 1: a run that verifies function bodies (0 when created)
  // 1 (when created): the function entries added keep each obligation's
  // source and target texts; 0 keeps locations and results only, for a run
  // in which nothing prints those texts.
  int32_t witnessTexts;
};

// The process-wide report, created on first use.
VerifyReport *VerifyReportCurrent();
// Records in the process-wide report hints, fatal errors and warnings in JSON
// output (the diagnostics' sink), the strategies loaded and what the semantic
// analysis derives (their hooks). Every program calls it at start-up.
void VerifyReportInstallSink();
// Frees the process-wide report (a fresh one is made on next use) and keeps
// the sink installed.
void VerifyReportReset();

VerifyReport *VerifyReportNew(const char *file);
void VerifyReportInit(VerifyReport *report, const char *file);
void VerifyReportFree(VerifyReport *report);                           // null is fine
void VerifyReportSetFile(VerifyReport *report, const char *file);      // null clears
void VerifyReportSetFunction(VerifyReport *report, const char *name);  // null clears
void VerifyReportSetStatus(VerifyReport *report, const char *status);  // null: no change
// Marks the report as that of a run verifying function bodies: without a
// function entry, what would be "proved" is "nothing verified".
void VerifyReportExpectFunctions(VerifyReport *report);
// Borrows env (null clears it); whoever frees the environment clears it first.
void VerifyReportSetEnvironment(VerifyReport *report, SymbolEnv *env);
void VerifyReportAddLoadedStrategy(VerifyReport *report, const char *name);
// Takes ownership. An error merges into the first error of the chain (kind,
// message and file when given, line and column, notes appended); anything
// else is appended.
void VerifyReportAddDiagnostic(VerifyReport *report, Diagnostic *diagnostic);
void VerifyReportClearDiagnostics(VerifyReport *report);
// The notes of the first error, each written as stored.
void VerifyReportPrintErrorDetails(const VerifyReport *report, FILE *out);

// A NORMAL state gives a copy of its assertions as the normal list, a
// WITH_VAL state a copy of its return groups, null an empty outcome.
void VerifyReportSetOutcome(VerifyReport *report, const SymState *state);
// A deep copy, or none for null.
void VerifyReportSetOutcomeCopy(VerifyReport *report, const StmtOutcome *outcome);

// The assertion lists given are copied; binder groups empty, no parameter types.
SpecDerivation *SpecDerivationNew(const char *function, const char *targetSpec,
                                  const char *sourceSpec, int32_t line, int32_t endLine,
                                  int32_t solved, const AssertionList *targetPre,
                                  const AssertionList *targetPost, const AssertionList *sourcePre,
                                  const AssertionList *sourcePost);
void SpecDerivationFree(SpecDerivation *derivation);  // not its successors
void SpecDerivationListFree(SpecDerivation *list);
// Takes ownership; merges into an entry with the same function, target and
// source, filling what that entry lacks.
void VerifyReportAddDerivation(VerifyReport *report, SpecDerivation *derivation);
// Fills the derivations of function (all of them for a null function, and
// those without function) from one specification: lines, parameter types
// (which must agree with those already held), and the pre- and
// postconditions and binder groups of the side(s) named specName. Everything
// is copied. Nothing without report or specName.
void VerifyReportAttachSpecToDerivations(VerifyReport *report, const char *function,
                                         const char *specName, int32_t line, int32_t endLine,
                                         const CTypeList *parameterTypes,
                                         const BinderGroup *paramGroup,
                                         const BinderGroup *returnGroup, const AssertionList *pre,
                                         const AssertionList *post);

FunctionVCEntry *FunctionVCEntryNew(const char *function);
void FunctionVCEntryFree(FunctionVCEntry *entry);  // null is fine
// Replaces the printable set by the printable copy of set (none for null).
void FunctionVCEntrySetWitnesses(FunctionVCEntry *entry, WitnessSet *set, SymbolEnv *env);
// Takes ownership and links the entry at the end: it becomes the current one.
// The entry takes the report's witnessTexts.
void VerifyReportAddFunctionEntry(VerifyReport *report, FunctionVCEntry *entry);
// The last entry linked, or null.
FunctionVCEntry *VerifyReportCurrentEntry(const VerifyReport *report);

JsonValue *VerifyReportToJson(const VerifyReport *report);
// The "status" the JSON would show: "proved", "unproved", "failed" or, for a
// run verifying function bodies that verified none, "nothing verified".
const char *VerifyReportStatus(const VerifyReport *report);
// The "summary" of a manual obligation of the given kind word.
const char *VerifyObligationSummary(const char *kind);
// Prints the report to standard output (no line feed at the end), the
// environment's Extern Coq items in declaration order while it is built.
void VerifyReportPrintJson(const VerifyReport *report);
// Only the file and the loaded strategies, with "status": "unproved".
void VerifyReportPrintUnproved(const VerifyReport *report);
// {"function", "conditions"} of one entry, to standard output.
void FunctionVCEntryPrintJson(const FunctionVCEntry *entry);
// The elements of a list of entries, from the last to the first.
void FunctionVCEntryListPrintJson(const ReportList *list);
