// The verifier's process-wide settings and the target data model.
//
// Every setting lives for the whole run. The option table fills them once at
// start-up; afterwards they are only read. Texts set by options are never
// freed, so a setting may point at a constant. JsonOutput and PlainOutput are
// declared with the diagnostics (common/diag.h), which read them first.
#pragma once

#include <cstdint>
#include <cstdio>

#include "common/diag.h"
#include "common/trace.h"

// Input ("--input-file" or the positional input).
extern FILE *ParasInputStream;          // opened and kept
extern const char *ParasInputPath;      // none at start
extern const char *ParasInputFileName;  // used instead of the input path for derived names

// Data model and rules module ("--arch", "--endian", "--CRules", "--no-CRules").
extern int32_t ParasArch;              // 32 (ILP32) or 64 (LP64); 32 at start
extern const char *ParasEndian;        // "big" at start
extern const char *ParasCRulesModule;  // none at start
extern int32_t ParasNoCRules;          // 0 at start

extern int32_t ParasSyntaxOnly;  // "--syntax-only": stop after checking; 0 at start

// Output switches besides JsonOutput and PlainOutput.
// ExecInfoOutput (execution progress output) is declared with the trace printer.
extern int32_t CoqOutput;       // Coq proof files; 1 at start
extern int32_t LeanOutput;      // Lean proof files instead of Coq; 0 at start
extern int32_t QuietOutput;     // silences the strategy and executor traces; no option sets it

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

// Every setting above back at its start value; the input stream is closed.
void ParasReset();
