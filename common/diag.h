// Diagnostics, fatal errors and the current source location.
//
// Errors are never returned to callers: a fatal raiser prints the message
// (or, in JSON output mode, records it in the verification report, which is
// printed instead) followed by the pending hints, and ends the process with
// status 1. Warnings print and return. Hints given with AddErrorHint are held
// as notes of the report's error until the next fatal error prints them.
//
// The report belongs to a higher layer: this module reaches it only through
// the DiagnosticSink that the report installs at start-up. Without a sink,
// hints are dropped and a fatal error prints its own line only.
#pragma once

#include <cstdarg>
#include <cstdint>
#include <cstdio>

#define ORVO_PRINTF(f, a) __attribute__((format(printf, f, a)))

enum DiagnosticKind : int32_t {
  DIAG_SYNTAX = 0,      // ill-formed input text; the default of the plain raisers
  DIAG_SYMEXEC = 1,     // symbolic execution, JSON misuse, directory creation
  DIAG_INTERNAL = 2,    // internal checks, unknown tags, formatting failures
  DIAG_CLI = 3,         // verifier command line and output set-up
  DIAG_IO = 4,          // files that cannot be opened or read
  DIAG_DSL_SYNTAX = 5,  // strategy rule files
  DIAG_COQ = 6,         // proof-file output
};

// A source position; every parse-tree node carries its own copy. The file
// name is borrowed from the file-name pool (InternFileName): whoever fills in
// a location interns the name, and freeing a location frees only the record.
struct SourceLocation {
  const char *file;  // from InternFileName, may be null; never freed
  int32_t line;
  int32_t column;
};

struct StringList;

enum DiagnosticSeverity : int32_t {
  DIAG_ERROR = 0,
  DIAG_WARNING = 1,
};

// One error or warning. The verification report keeps its diagnostics as one
// chain through next; a hint is an error without a message and one note.
struct Diagnostic {
  int32_t severity;  // DiagnosticSeverity
  int32_t kind;      // DiagnosticKind; above 6 counts as internal
  char *message;     // owned, may be null
  char *file;        // owned, may be null
  int32_t line;
  int32_t column;
  StringList *notes;  // owned, never null; note texts in the order added
  Diagnostic *next;
};

// The records copy the strings they are given. They allocate with the C
// runtime and end the process on failure without going through the raisers,
// so a failure while reporting cannot recurse.
Diagnostic *DiagnosticNew(int32_t severity, int32_t kind, const char *file, int32_t line,
                          int32_t column, const char *message);
void DiagnosticAddNote(Diagnostic *diagnostic, const char *text);
Diagnostic *DiagnosticNewErrorWithNote(const char *message, int32_t line, int32_t column,
                                       const char *note);
Diagnostic *DiagnosticNewErrorAtWithNote(const char *message, const char *file, int32_t line,
                                         int32_t column, const char *note);
Diagnostic *DiagnosticNewErrorOfKindWithNote(const char *message, const char *file, int32_t line,
                                             int32_t column, const char *note, int32_t kind);
Diagnostic *DiagnosticNewWarningAt(const char *message, const char *file, int32_t line,
                                   int32_t column);
Diagnostic *DiagnosticNewWarningOfKind(const char *message, const char *file, int32_t line,
                                       int32_t column, int32_t kind);
// Links other (itself a chain) behind the last element; returns the head.
Diagnostic *DiagnosticListAppend(Diagnostic *chain, Diagnostic *other);
void DiagnosticFree(Diagnostic *diagnostic);  // not its successors; null is fine
void DiagnosticListFree(Diagnostic *chain);
// The word written in JSON output: "syntax" ... "coq", "internal" for unknown codes.
const char *DiagnosticKindName(int32_t kind);

// New strings for the raisers (a null format counts as ""; null strings as "").
char *DiagnosticFormatV(const char *format, va_list args);
char *DiagnosticConcat(const char *a, const char *b);
// text followed by the formatted values; frees text.
char *DiagnosticAppendFormat(char *text, const char *format, ...) ORVO_PRINTF(2, 3);

// A copy of text for a terminal, with every control byte (below 0x20, and
// 0x7f) written as an escape: \n, \r, \t, or \xHH. Names come from the
// file system and may hold any byte; printed raw, a line feed forges a line
// of output and an escape byte drives the terminal. keep_line_ends leaves
// line feeds and tabs as they are, for texts laid out in lines. Null gives "".
// Caller frees.
char *DiagnosticEscapeControls(const char *text, int32_t keep_line_ends);

// Process-wide output switches (32-bit flags, off at start).
extern int32_t JsonOutput;
extern int32_t PlainOutput;

// The current source location that every raiser falls back on.
extern char *CurrentFileName;  // owned
extern int32_t CurrentLine;
extern int32_t CurrentColumn;

void SetCurrentLocation(const char *file, int32_t line, int32_t column);
void SetCurrentLocationFrom(const SourceLocation *loc);
SourceLocation *CopyCurrentLocation();
// Replaces the current file name by a copy of name (null clears it).
void SetCurrentFileName(const char *name);

// Locations are made and dropped by the million, so they come from a pool of
// fixed-size records: make one only with these functions and release it only
// with SourceLocationFree. The file name is pooled too (InternFileName).
SourceLocation *SourceLocationNew(const char *file, int32_t line, int32_t column);  // null when out of memory
SourceLocation *SourceLocationCopy(const SourceLocation *loc);  // null gives null; null when out of memory
// The same, but running out of memory ends the process as xmalloc does.
SourceLocation *xSourceLocationNew(const char *file, int32_t line, int32_t column);
SourceLocation *xSourceLocationCopy(const SourceLocation *loc);  // null gives null
void SourceLocationFree(SourceLocation *loc);  // null is fine; the file name stays in the pool
// *slot becomes a copy of loc (null gives null). A held location of the same
// file is updated in place: trees set and extend their locations at every
// node and statement, and a new record each time would be one more allocation.
void SourceLocationAssign(SourceLocation **slot, const SourceLocation *loc);

// The pooled copy of name (null gives null): equal names give the same
// pointer, which stays valid until the process ends. A unit names a handful
// of files but carries millions of locations, so locations share these
// copies instead of owning one each. The pool is never emptied, not even by
// DiagReset: any location anywhere may still point into it.
const char *InternFileName(const char *name);

// Fatal raisers: print, then exit(1). None returns.
[[noreturn]] void FatalErrorKindAtV(int32_t kind, const char *file, int32_t line, int32_t column,
                                    const char *format, va_list args);
[[noreturn]] void FatalErrorKindAt(int32_t kind, const char *file, int32_t line, int32_t column,
                                   const char *format, ...) ORVO_PRINTF(5, 6);
[[noreturn]] void FatalErrorOfKind(int32_t kind, const char *format, ...) ORVO_PRINTF(2, 3);
[[noreturn]] void FatalError(const char *format, ...) ORVO_PRINTF(1, 2);
[[noreturn]] void FatalSyntaxError(const char *format, ...) ORVO_PRINTF(1, 2);
[[noreturn]] void FatalErrorAtV(const char *file, int32_t line, int32_t column, const char *format,
                                va_list args);
[[noreturn]] void FatalErrorAt(const char *file, int32_t line, int32_t column, const char *format,
                               ...) ORVO_PRINTF(4, 5);
[[noreturn]] void FatalSyntaxErrorAt(const char *file, int32_t line, int32_t column,
                                     const char *format, ...) ORVO_PRINTF(4, 5);
[[noreturn]] void FatalSymexecError(const char *format, ...) ORVO_PRINTF(1, 2);
[[noreturn]] void FatalInternalError(const char *format, ...) ORVO_PRINTF(1, 2);
[[noreturn]] void FatalCliError(const char *format, ...) ORVO_PRINTF(1, 2);
[[noreturn]] void FatalIoError(const char *format, ...) ORVO_PRINTF(1, 2);
[[noreturn]] void FatalDslSyntaxError(const char *format, ...) ORVO_PRINTF(1, 2);
[[noreturn]] void FatalDslSyntaxErrorAt(const char *file, int32_t line, int32_t column,
                                        const char *format, ...) ORVO_PRINTF(4, 5);
[[noreturn]] void FatalCoqError(const char *format, ...) ORVO_PRINTF(1, 2);
[[noreturn]] void FatalUnexpectedEof();
// The end of a run that ran out of memory: "Error: out of memory (WHAT
// failed to allocate SIZE bytes)", printed, or in JSON output recorded in
// the report, which is printed, then the fatal hook (a verifier's run ends
// "RESULT: failed"). A reserve held since start-up is given back first, so
// that the report can still be built.
[[noreturn]] void FatalOutOfMemory(const char *what, size_t size);
[[noreturn]] void ReportUnexpectedEof();

// Warnings print one line (or go into the report in JSON mode) and return.
void WarningKindAtV(int32_t kind, const char *file, int32_t line, int32_t column,
                    const char *format, va_list args);
void WarningKindAt(int32_t kind, const char *file, int32_t line, int32_t column, const char *format,
                   ...) ORVO_PRINTF(5, 6);
void WarningKind(int32_t kind, const char *format, ...) ORVO_PRINTF(2, 3);
void SyntaxWarning(const char *format, ...) ORVO_PRINTF(1, 2);
void Warning(const char *format, ...) ORVO_PRINTF(1, 2);
void SymexecWarning(const char *format, ...) ORVO_PRINTF(1, 2);

// Hints explain the next fatal error and are printed after its line, in order.
void AddErrorHint(const char *format, ...) ORVO_PRINTF(1, 2);
void AddErrorNote(const char *format, ...) ORVO_PRINTF(1, 2);

// Called after a fatal error is reported, just before the process ends. A
// hook that unwinds instead (an in-process fuzz target's) must call DiagReset
// before the next raiser runs.
using FatalErrorHook = void (*)(int32_t kind);
void SetFatalErrorHook(FatalErrorHook hook);

// Runs first on every fatal path (the raisers, running out of memory), before
// anything is written: a module that sends standard output and error to the
// null device for a while (the solver's checks) installs it to put them back,
// so that the fatal message stays visible. Null removes it.
using FatalOutputHook = void (*)();
void SetFatalOutputHook(FatalOutputHook hook);
// Runs the installed hook once (it is removed before it runs).
void RunFatalOutputHook();

// Runs when xmalloc or xrealloc cannot allocate, before the out-of-memory
// fatal path: a caller that can recover installs one that throws (a solver
// check then ends as an internal error instead of ending the process).
// Returns the hook it replaces; null removes it.
using AllocFailureHook = void (*)();
AllocFailureHook SetAllocFailureHook(AllocFailureHook hook);
void RunAllocFailureHook();

// Where hints, and in JSON output fatal errors and warnings, are recorded:
// the verification report installs itself here at start-up.
struct DiagnosticSink {
  void (*add)(Diagnostic *diagnostic);  // takes ownership
  void (*set_file)(const char *file);   // the file of the fatal error's run
  void (*set_status)(const char *status);
  void (*print_json)();                   // the whole record, to standard output
  void (*print_error_details)(FILE *out);  // the notes of the error
};
void SetDiagnosticSink(const DiagnosticSink *sink);  // null removes it; sink must outlive its use

// Puts the output switches, the current location, the hook and the
// reporting guard back as at start; the installed sink stays.
void DiagReset();

// Internal invariant check: "Internal check failed: <cond> (<path>:<line>)".
// path is the module's source path without extension, such as "common/vec".
#define ORVO_CHECK_AT(path, cond) \
  ((cond) ? (void)0               \
          : FatalInternalError("Internal check failed: %s (%s:%d)", #cond, path, __LINE__))
