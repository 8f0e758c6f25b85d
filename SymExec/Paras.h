// The verifier's process-wide settings, its option groups and checks, and the
// target data model.
//
// Every setting lives for the whole run. The option groups fill them through
// the option table (SymExec/Cli); ParasCheckOptions then checks combinations
// and derives the rest once; afterwards they are only read. Texts set by
// options or derived here are never freed by their readers, so a setting may
// point at a constant. Some settings are shared with the modules that read
// them first and live there: JsonOutput and PlainOutput (common/diag.h), the
// input path CurrentInputPath and the include list IncludeFolders
// (frontend/include.h).
#pragma once

#include <cstdint>
#include <cstdio>

#include "common/diag.h"

struct CliOptionTable;
struct StringList;
struct charMapping;

// Input ("--input-file" or the positional input, "--compile-commands").
extern FILE *ParasInputStream;                // opened and kept
extern const char *ParasCompileCommandsPath;  // none: probe the usual places

// Logic.
extern charMapping *ParasStrategyFolderLogicPaths;  // "-slp": full folder -> logic path (raw)
extern StringList *ParasStrategyFolders;            // "-slp": folders in order
extern const char *ParasCoqLogicPath;
extern const char *ParasLeanLogicPath;  // defaulted to the Coq logical path in Lean mode
extern const char *ParasCRulesModule;   // none at start
extern int32_t ParasArch;               // 32 (ILP32) or 64 (LP64); 32 at start
extern const char *ParasEndian;         // "big" at start
extern int32_t ParasNoCRules;
extern int32_t ParasNoLogicPath;

// Output.
extern int32_t ParasGenAndBackup;
extern const char *ParasCoqOutputDir;
extern const char *ParasLeanOutputDir;
extern const char *ParasIsabelleOutputDir;
extern const char *ParasIsabelleSession;
extern int32_t ParasNoIsabelleGen;
extern int32_t ParasIsabelleExplicitTypes;
extern const char *ParasGoalPath;
extern const char *ParasProofAutoPath;
extern const char *ParasProofManualPath;
extern int32_t ParasProofManualAsTemplate;
extern int32_t CoqOutput;  // Coq generation; 1 at start
extern int32_t ParasNoLeanGen;

// Strategy.
extern const char *ParasStrategyFilePath;
extern int32_t ParasStrategyGen;                // strategy soundness files; 0 at start
extern int32_t ParasStrategyApplicationLimit;   // 4096 at start
extern int32_t ParasNoRecordStrategies;
extern const char *ParasExportRecordStrategyDir;

// Execution.
extern int32_t ParasConassertion;
extern int32_t ParasDebugPreprocessor;
extern int32_t ExecInfoOutput;  // execution progress output; 0 at start
extern int32_t ParasFullAuto;
extern int32_t ParasSyntaxOnly;  // stop after checking
extern int32_t ParasFloatFiniteVc;

// Diagnostics.
extern int32_t ParasDumpPartialProgram;
extern int32_t ParasDumpPartialStatements;
extern int32_t ParasDumpPstree;

// The assertion text format: 0 user, 1 inner (at start), 3 basic, 4 primary.
extern int32_t AssertionFormat;

// Settings that no option group fills; the driver sets them.
extern const char *ParasInputFileName;  // used instead of the input path for derived names
extern const char *coq_prog_path;       // the program file; derived
extern int32_t ParasSoundnessProof;
extern const char *ParasSmtUnknownDumpPath;
extern const char *ParasAutoVCCheckingReportPath;
extern FILE *ParasAutoVCCheckingReportStream;  // open from the checks until exit

// Derived by the checks.
extern int32_t LeanOutput;  // Lean proof files instead of Coq; 0 at start
extern int32_t ParasIsabelleMode;
extern const char *ParasInputFolder;        // "" at start
extern const char *ParasFieldDefModuleName;  // "%s_def" with the input stem
extern int32_t ParasFieldDefSkipped;

extern int32_t QuietOutput;  // silences the strategy and executor traces; no option sets it

// Option groups: each appends its descriptors under its category.
void ParasAddInputOptions(CliOptionTable *table);
void ParasAddOutputOptions(CliOptionTable *table);
void ParasAddLogicOptions(CliOptionTable *table);
void ParasAddStrategyOptions(CliOptionTable *table);
void ParasAddExecutionOptions(CliOptionTable *table);
void ParasAddDiagnosticsOptions(CliOptionTable *table);
void ParasAddAssertionFormatOptions(CliOptionTable *table);
struct CliOption;
void CliAssertionFormatOption(CliOption *option, const char *name, int32_t format,
                              const char *help);

// Runs once after CliParse; every failure ends the process.
void ParasCheckOptions();
void ParasDeriveOutputPaths();
// Exit handler of the Auto-VC-Checking report stream.
void AutoVCCheckingReportAtExit();

// Include search of a compile_commands.json for the input path (the given
// compile-commands path, or the first of the usual places that opens).
void ParasSearchCompileCommands();
// The value of the first "key" in an object text, escapes not translated; new text or null.
char *JsonFindStringField(const char *object, const char *key);
// One compiler argument of a matching entry; *expecting_path carries "-I" and
// the like over to the next argument.
void CompileCommandsArgument(const char *entry_folder, int32_t *expecting_path,
                             const char *argument);
void IncludeDirAdd(const char *entry_folder, const char *path);

// Puts every setting of this module back as at start (closing streams and
// freeing the texts stored by the options and the checks), together with the
// option framework's stored texts. For tests.
void ParasReset();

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
