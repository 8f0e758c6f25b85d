// The run's settings that every layer reads: the target data model, the
// output switches, the assertion format, the undecided-check dump path, the
// trace silencer and the strategy layer's files and limits.
//
// They live here, at the bottom, so that a reader below the executor never
// includes it: the verifier's options (SymExec/Paras) fill them from the
// command line and check them once; afterwards they are only read. Texts set
// here are never freed by their readers, so a setting may point at a
// constant. The progress-trace switch ExecInfoOutput lives with the trace
// printer (common/trace.h), JsonOutput and PlainOutput with the diagnostics
// (common/diag.h).
#pragma once

#include <cstdint>

struct StringList;

// Data model.
extern int32_t ParasArch;              // 32 (ILP32) or 64 (LP64); 32 at start
extern const char *ParasEndian;        // "big" at start
extern const char *ParasCRulesModule;  // "--CRules"; none at start
extern int32_t ParasNoCRules;

// Output switches.
extern int32_t CoqOutput;        // Coq generation; 1 at start
extern int32_t LeanOutput;       // Lean proof files instead of Coq; 0 at start
extern int32_t QuietOutput;      // silences the strategy and executor traces; no option sets it
extern int32_t ParasSyntaxOnly;  // stop after checking

// The assertion text format: 0 user, 1 inner (at start), 3 basic, 4 primary.
extern int32_t AssertionFormat;

// Strategies.
extern StringList *ParasStrategyFolders;          // "-slp": folders in order; none at start
extern const char *ParasStrategyFilePath;         // "--strategy-file"; none at start
extern int32_t ParasStrategyApplicationLimit;     // 4096 at start
extern int32_t ParasNoRecordStrategies;
extern const char *ParasExportRecordStrategyDir;  // none at start

// Set by the driver, not by an option.
extern const char *ParasInputFileName;       // used instead of the input path for derived names
extern const char *ParasSmtUnknownDumpPath;  // where undecided checks are dumped; none at start
// On: a bit-field member (whose width the front end drops) read, written,
// copied, initialised, measured or named in an annotation ends the run, so
// that no verdict rests on a model of it. Off at start; the verifier turns it
// on, the checks of declarations leave it off.
extern int32_t ParasStopAtBitFields;

// Every setting of this module back as at start. For tests; the verifier's
// option reset (ParasReset) calls it too.
void SettingsReset();

// Basic kind codes of the C type model that the data model maps.
enum ArchKindCode : int32_t {
  ARCH_KIND_INT = 6,
  ARCH_KIND_UINT = 7,
  ARCH_KIND_LONG = 8,
  ARCH_KIND_ULONG = 9,
  ARCH_KIND_LONGLONG = 10,
  ARCH_KIND_ULONGLONG = 11,
};

int32_t ArchPointerSize();                  // 8 under arch 64, else 4
int32_t ArchResolveLongKind(int32_t kind);  // long and unsigned long by arch; others unchanged
int32_t ArchSizeTKind();                    // unsigned long under arch 64, else unsigned int
int32_t ArchPtrdiffTKind();                 // long under arch 64, else int
const char *DefaultCRulesModuleNameByArch();
const char *DefaultCRulesModuleName();  // "--CRules" when given, else by arch and endian
