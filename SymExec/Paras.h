// The verifier's process-wide settings, its option groups and checks, and the
// target data model.
//
// Every setting lives for the whole run. The option groups fill them through
// the option table (SymExec/Cli); ParasCheckOptions then checks combinations
// and derives the rest once; afterwards they are only read. Texts set by
// options or derived here are never freed by their readers, so a setting may
// point at a constant. Some settings are shared with the modules that read
// them first and live there: the settings every layer reads (the data model,
// the output switches, the assertion format, the dump path, the strategy
// folders, files and limits: common/settings.h, included here), JsonOutput
// and PlainOutput (common/diag.h), the input path CurrentInputPath and the
// include list IncludeFolders (frontend/include.h).
#pragma once

#include <cstdint>
#include <cstdio>

#include "common/diag.h"
#include "common/settings.h"
#include "common/trace.h"

struct CliOptionTable;
struct charMapping;

// Input ("--input-file" or the positional input, "--compile-commands").
extern FILE *ParasInputStream;                // opened and kept
extern const char *ParasCompileCommandsPath;  // none: probe the usual places

// Logic.
extern charMapping *ParasStrategyFolderLogicPaths;  // "-slp": full folder -> logic path (raw);
                                                    // the folders: ParasStrategyFolders
extern const char *ParasCoqLogicPath;
extern const char *ParasLeanLogicPath;  // defaulted to the Coq logical path in Lean mode
extern int32_t ParasNoLogicPath;

// Output.
extern int32_t ParasGenAndBackup;
extern const char *ParasCoqOutputDir;
extern const char *ParasLeanOutputDir;
// The Isabelle options are in the table only to stop the run with a message
// that says why: nothing writes Isabelle theories.
extern const char *ParasIsabelleOutputDir;
extern const char *ParasIsabelleSession;
extern int32_t ParasNoIsabelleGen;
extern int32_t ParasIsabelleExplicitTypes;
extern const char *ParasGoalPath;
extern const char *ParasProofAutoPath;
extern const char *ParasProofManualPath;
extern int32_t ParasProofManualAsTemplate;
extern int32_t ParasNoLeanGen;

// Strategy.
extern int32_t ParasStrategyGen;                // strategy soundness files; 0 at start

// Execution.
extern int32_t ParasConassertion;
extern int32_t ParasDebugPreprocessor;
// ExecInfoOutput (execution progress output) is declared with the trace printer.
extern int32_t ParasFullAuto;
extern int32_t ParasFloatFiniteVc;

// Diagnostics.
extern int32_t ParasDumpPartialProgram;
extern int32_t ParasDumpPartialStatements;
extern int32_t ParasDumpPstree;

// Settings that no option group fills; the driver sets them.
extern const char *coq_prog_path;       // the program file; derived
extern int32_t ParasSoundnessProof;
extern const char *strategy_folder_path;  // the folder of strategy soundness files
extern const char *ParasAutoVCCheckingReportPath;
extern FILE *ParasAutoVCCheckingReportStream;  // open from the checks until exit
// 1 (at start): proof files, the check report or a listing read the states of
// the obligations. 0: only their results are read, so an obligation keeps no
// state once it is proved, and one that holds by evaluation keeps none at all.
extern int32_t ParasWitnessStatesPrinted;

// Derived by the checks.
extern const char *ParasInputFolder;        // "" at start
extern const char *ParasFieldDefModuleName;  // "%s_def" with the input stem
extern int32_t ParasFieldDefSkipped;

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
// The end of a run that did not fail: writes the Auto-VC-Checking report and
// the dump of undecided checks, when asked for. A file that cannot be written
// in full ends the run ("cannot write file FILE: REASON"), where the exit
// handlers could only lose it.
void ParasFinishOutputFiles();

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
// freeing the texts stored by the options and the checks), the shared
// settings (SettingsReset) and the option framework's stored texts. For tests.
void ParasReset();
