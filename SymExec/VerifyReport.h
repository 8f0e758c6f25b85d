// The verification report: the outcome of one run, printed as one JSON object.
//
// There is one process-wide report (VerifyReportCurrent). Hints and, in JSON
// output, fatal errors and warnings go into its diagnostic chain; the
// dispatcher records specification derivations. The report holds at most one
// error diagnostic: every later error is merged into the first, which is how
// the hints given before a fatal error become that error's notes.
//
// The assertion lists, C type lists, binder groups, the symbolic outcome and
// the per-function condition entries belong to later layers; until those land
// the report carries them as opaque pointers that must stay null.
#pragma once

#include <cstdint>
#include <cstdio>

#include "common/diag.h"
#include "common/json.h"
#include "common/list.h"

struct AssertionList;
struct BinderGroup;
struct CTypeList;
struct FunctionVCEntry;
struct StmtOutcome;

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
  CTypeList *parameterTypes;       // owned copy or null
  BinderGroup *sourceTypeBinders;  // null is the empty group
  BinderGroup *sourceWithBinders;
  BinderGroup *targetTypeBinders;
  BinderGroup *targetWithBinders;
  SpecDerivation *next;
};

struct VerifyReport {
  char *file;                    // owned, may be null
  char *function;                // owned, may be null
  char *status;                  // owned: "success" when created, "failed" after a fatal error
  StringList *loadedStrategies;  // each name once, in load order
  Diagnostic *diagnostics;       // owned chain
  StmtOutcome *outcome;          // owned, may be null
  SpecDerivation *derivations;   // owned, in insertion order
  FunctionVCEntry *vcEntries;    // owned, newest first
};

// The process-wide report, created on first use.
VerifyReport *VerifyReportCurrent();
// Makes the diagnostics module record hints, and fatal errors and warnings in
// JSON output, in the process-wide report. Every program calls it at start-up.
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
void VerifyReportAddLoadedStrategy(VerifyReport *report, const char *name);
// Takes ownership. An error merges into the first error of the chain (kind,
// message and file when given, line and column, notes appended); anything
// else is appended.
void VerifyReportAddDiagnostic(VerifyReport *report, Diagnostic *diagnostic);
void VerifyReportClearDiagnostics(VerifyReport *report);
// The notes of the first error, each written as stored.
void VerifyReportPrintErrorDetails(const VerifyReport *report, FILE *out);

// The dispatcher passes no assertion lists; until the assertion layer can
// copy them, a list given here stops with an internal check.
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

JsonValue *VerifyReportToJson(const VerifyReport *report);
// Prints the report to standard output (no line feed at the end).
void VerifyReportPrintJson(const VerifyReport *report);
