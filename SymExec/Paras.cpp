/*
 * Turns the command line into one consistent set of process-wide settings. Each option group hands
 * the option table pointers to the globals it fills. Once they are filled, ParasCheckOptions
 * rejects bad combinations, settles the Coq and Lean switches, derives output paths, makes their
 * folders and gathers include folders from a compile_commands.json. The report stream opened there
 * is finished by ParasFinishOutputFiles or by the exit handler, whichever comes first, and a null
 * stream tells the other that nothing is left to do. ParasReset puts the globals back, so that the
 * whole sequence can run again in one process.
 */
#include "SymExec/Paras.h"

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "SymExec/Cli.h"
#include "SymExec/SymExec/AutoVcReport.h"
#include "assertions/mapping.h"
#include "common/file.h"
#include "common/list.h"
#include "common/memory.h"
#include "common/path.h"
#include "frontend/include.h"
#include "frontend/preproc.h"
#include "smt/entail.h"

// The start values below are repeated by hand in ParasReset, so a new setting or a changed default
// has to be entered in both places.
FILE *ParasInputStream = nullptr;
const char *ParasCompileCommandsPath = nullptr;

// Owned by this module: ParasReset frees the mapping, unlike the text settings, which it only sets
// back to null.
charMapping *ParasStrategyFolderLogicPaths = nullptr;
const char *ParasCoqLogicPath = nullptr;
const char *ParasLeanLogicPath = nullptr;
int32_t ParasNoLogicPath = 0;

int32_t ParasGenAndBackup = 0;
const char *ParasCoqOutputDir = nullptr;
const char *ParasLeanOutputDir = nullptr;
const char *ParasIsabelleOutputDir = nullptr;
const char *ParasIsabelleSession = nullptr;
int32_t ParasNoIsabelleGen = 0;
int32_t ParasIsabelleExplicitTypes = 0;
const char *ParasGoalPath = nullptr;
const char *ParasProofAutoPath = nullptr;
const char *ParasProofManualPath = nullptr;
int32_t ParasProofManualAsTemplate = 0;
int32_t ParasNoLeanGen = 0;

int32_t ParasStrategyGen = 0;

int32_t ParasConassertion = 0;
int32_t ParasDebugPreprocessor = 0;
int32_t ParasFullAuto = 0;
int32_t ParasFloatFiniteVc = 0;

int32_t ParasDumpPartialProgram = 0;
int32_t ParasDumpPartialStatements = 0;
int32_t ParasDumpPstree = 0;

const char *coq_prog_path = nullptr;
int32_t ParasSoundnessProof = 0;
const char *strategy_folder_path = nullptr;
const char *ParasAutoVCCheckingReportPath = nullptr;
// Null has two meanings that readers treat alike: no report was asked for, or the report has
// already been written and closed.
FILE *ParasAutoVCCheckingReportStream = nullptr;
int32_t ParasWitnessStatesPrinted = 1;

// Starts as an empty text and not as null, and keeps that value when the input has no path.
const char *ParasInputFolder = "";
const char *ParasFieldDefModuleName = nullptr;
int32_t ParasFieldDefSkipped = 0;

// --- Option groups ------------------------------------------------------------

void ParasAddInputOptions(CliOptionTable *table) {
  // Array size, slot index and the count given to CliOptionsAppend must change together when an
  // option is added; the same holds for the other groups below.
  CliOption o[4];
  CliInputFileOption(&o[0], "--input-file", &ParasInputStream, &CurrentInputPath,
                     "Read program input from a file");
  CliPositionalInputOption(&o[1], &ParasInputStream, &CurrentInputPath, "input-file",
                           "Read program input from a file");
  CliStringOption(&o[2], "--compile-commands", &ParasCompileCommandsPath, "file",
                  "Read include paths from compile_commands.json");
  CliIncludeDirOption(&o[3], &IncludeFolders, "Add a header search path");
  CliOptionsAppend(table, CLI_CATEGORY_INPUT, o, 4);
}

void ParasAddLogicOptions(CliOptionTable *table) {
  CliOption o[8];
  CliFolderMapOption(&o[0], "-slp", &ParasStrategyFolderLogicPaths, &ParasStrategyFolders,
                     "Map a strategy folder to a Coq logic path");
  CliStringOption(&o[1], "--coq-logic-path", &ParasCoqLogicPath, "path",
                  "Set the Coq logical path for generated files");
  CliStringOption(&o[2], "--lean-logic-path", &ParasLeanLogicPath, "path",
                  "Set the Lean import prefix for generated files");
  CliStringOption(&o[3], "--CRules", &ParasCRulesModule, "module",
                  "Import the given CRules module");
  // The bounds given here are only the two ends. A value between them, such as 48, lies inside the
  // range and is turned away by the exact test in ParasCheckOptions.
  CliIntRangeOption(&o[4], "--arch", &ParasArch, 32, 64, "arch", "32|64",
                    "Select target C data model: 32=ILP32, 64=LP64 (default: 32)");
  CliStringOption(&o[5], "--endian", &ParasEndian, "big|little",
                  "Select target byte order (default: big)");
  CliFlagOption(&o[6], "--no-CRules", &ParasNoCRules, 1,
                "Do not import the default CRules module");
  CliFlagOption(&o[7], "--no-logic-path", &ParasNoLogicPath, 1,
                "Do not assign a Coq logical path");
  CliOptionsAppend(table, CLI_CATEGORY_LOGIC, o, 8);
}

void ParasAddOutputOptions(CliOptionTable *table) {
  CliOption o[13];
  CliFlagOption(&o[0], "--gen-and-backup", &ParasGenAndBackup, 1,
                "Backup generated files before overwriting");
  CliStringOption(&o[1], "--coq-output-dir", &ParasCoqOutputDir, "dir",
                  "Derive generated Coq file paths from an output folder");
  CliStringOption(&o[2], "--lean-output-dir", &ParasLeanOutputDir, "dir",
                  "Enable Lean generation and derive generated Lean file paths from an output "
                  "folder");
  CliStringOption(&o[3], "--isabelle-output-dir", &ParasIsabelleOutputDir, "dir",
                  "Stops the run: no Isabelle theories are written");
  CliStringOption(&o[4], "--isabelle-session", &ParasIsabelleSession, "name",
                  "Stops the run: no Isabelle theories are written");
  CliFlagOption(&o[5], "--no-isabelle-gen", &ParasNoIsabelleGen, 1,
                "Stops the run: no Isabelle theories are written");
  CliFlagOption(&o[6], "--isabelle-explicit-types", &ParasIsabelleExplicitTypes, 1,
                "Stops the run: no Isabelle theories are written");
  CliStringOption(&o[7], "--goal-file", &ParasGoalPath, "file",
                  "Write generated proof goals to a file");
  CliStringOption(&o[8], "--proof-auto-file", &ParasProofAutoPath, "file",
                  "Write the auto proof script to a file");
  CliStringOption(&o[9], "--proof-manual-file", &ParasProofManualPath, "file",
                  "Write the manual proof script to a file");
  CliFlagOption(&o[10], "--proof-manual-as-template", &ParasProofManualAsTemplate, 1,
                "Write Coq manual proofs to <file>.in, preserving module names");
  // The fifth argument is the number the flag stores, so this option clears CoqOutput, while its
  // Lean counterpart sets a separate flag that ParasCheckOptions later turns into LeanOutput = 0.
  CliFlagOption(&o[11], "--no-coq-gen", &CoqOutput, 0, "Disable all Coq file generation");
  CliFlagOption(&o[12], "--no-lean-gen", &ParasNoLeanGen, 1, "Disable all Lean file generation");
  CliOptionsAppend(table, CLI_CATEGORY_OUTPUT, o, 13);
}

void ParasAddStrategyOptions(CliOptionTable *table) {
  CliOption o[5];
  CliStringOption(&o[0], "--strategy-file", &ParasStrategyFilePath, "file",
                  "Load strategy configuration from a file");
  CliFlagOption(&o[1], "--no-strategy-gen", &ParasStrategyGen, 0,
                "Skip strategy soundness goal generation");
  CliIntRangeOption(&o[2], "--strategy-application-limit", &ParasStrategyApplicationLimit, 1,
                    100000000, "strategy application limit", "count",
                    "Stop a solver run after this many successful strategy applications "
                    "(default: 4096)");
  CliFlagOption(&o[3], "--no-record-strategies", &ParasNoRecordStrategies, 1,
                "Disable builtin record strategies");
  CliStringOption(&o[4], "--export-record-strategy-dir", &ParasExportRecordStrategyDir, "dir",
                  "Export generated record strategies to a directory");
  CliOptionsAppend(table, CLI_CATEGORY_STRATEGY, o, 5);
}

void ParasAddExecutionOptions(CliOptionTable *table) {
  CliOption o[7];
  CliFlagOption(&o[0], "--conassertion", &ParasConassertion, 1, "Use conassertion mode");
  CliFlagOption(&o[1], "--debug-preprocessor", &ParasDebugPreprocessor, 1,
                "Print macro expansions during preprocessing");
  CliFlagOption(&o[2], "--no-exec-info", &ExecInfoOutput, 0, "Suppress execution progress output");
  CliFlagOption(&o[3], "--full-auto", &ParasFullAuto, 1, "Enable fully automatic proof mode");
  CliFlagOption(&o[4], "--syntax-only", &ParasSyntaxOnly, 1,
                "Stop after parsing, elaboration, and type checking");
  // This flag and the next write the same setting, with 1 and with 0, so the one handled later
  // decides.
  CliFlagOption(&o[5], "--float-finite-vc", &ParasFloatFiniteVc, 1,
                "Generate finite safety VCs for floating-point operations");
  CliFlagOption(&o[6], "--no-float-finite-vc", &ParasFloatFiniteVc, 0,
                "Do not generate finite safety VCs for floating-point operations");
  CliOptionsAppend(table, CLI_CATEGORY_EXECUTION, o, 7);
}

void ParasAddDiagnosticsOptions(CliOptionTable *table) {
  CliOption o[3];
  CliFlagOption(&o[0], "--dump-partial-program", &ParasDumpPartialProgram, 1,
                "Print the parser partial-program representation");
  CliFlagOption(&o[1], "--dump-partial-statements", &ParasDumpPartialStatements, 1,
                "Print elaborated partial statements");
  CliFlagOption(&o[2], "--dump-pstree", &ParasDumpPstree, 1, "Print each completed PSTree");
  CliOptionsAppend(table, CLI_CATEGORY_DIAGNOSTICS, o, 3);
}

// Wraps a flag option whose target is fixed to AssertionFormat. Since the options built with it
// share that one variable, they are alternatives and cannot add up.
void CliAssertionFormatOption(CliOption *option, const char *name, int32_t format,
                              const char *help) {
  CliFlagOption(option, name, &AssertionFormat, format, help);
}

void ParasAddAssertionFormatOptions(CliOptionTable *table) {
  CliOption o[4];
  CliAssertionFormatOption(&o[0], "--basic-assertion", 3,
                           "Use the basic separation logic assertion format");
  CliAssertionFormatOption(&o[1], "--primary-assertion", 4, "Use the primary assertion format");
  CliAssertionFormatOption(&o[2], "--inner-assertion", 1, "Use the PROP LOCAL SEP assertion format");
  CliAssertionFormatOption(&o[3], "--user-assertion", 0, "Use the user-facing assertion format");
  CliOptionsAppend(table, CLI_CATEGORY_ASSERTION_FORMAT, o, 4);
}

// --- Checks -------------------------------------------------------------------

namespace {

// Texts made by the checks; the settings never free them.
StringList *DerivedTexts = nullptr;

// Takes ownership of a newly allocated text and hands the same pointer back for use in a setting.
// Never pass a literal or a text owned elsewhere, because ParasReset frees the whole list.
const char *Keep(char *text) {
  DerivedTexts = StringListAppend(text, DerivedTexts);
  return text;
}

// Treats an unset text and an empty one alike, so an output path given as an empty text is still
// derived.
bool NonEmpty(const char *s) { return s != nullptr && s[0] != '\0'; }

// No part of this system writes Isabelle theories: an Isabelle option would
// otherwise be taken and the run end without the files it asked for.
void CheckIsabelle() {
  // Names the first option found in this fixed order, not in command line order. The texts are
  // tested against null only, so even an empty value stops the run, and so does --no-isabelle-gen.
  const char *given = ParasIsabelleOutputDir != nullptr   ? "--isabelle-output-dir"
                      : ParasIsabelleSession != nullptr   ? "--isabelle-session"
                      : ParasNoIsabelleGen != 0           ? "--no-isabelle-gen"
                      : ParasIsabelleExplicitTypes != 0   ? "--isabelle-explicit-types"
                                                          : nullptr;
  if (given != nullptr) {
    FatalSymexecError("%s: Isabelle theories are not supported; use --coq-output-dir or "
                      "--lean-output-dir", given);
  }
}

}  // namespace

// The order of the steps matters. The output switches must be settled before the paths are
// derived, because file suffixes depend on LeanOutput, and the paths must be derived before their
// folders are made and before the soundness check reads the program path.
void ParasCheckOptions() {
  CheckIsabelle();
  if (JsonOutput && (ParasDumpPartialProgram || ParasDumpPartialStatements || ParasDumpPstree)) {
    FatalSymexecError("--Json-output cannot be combined with --dump-* options");
  }
  if (ParasArch != 32 && ParasArch != 64) FatalSymexecError("--arch should be either 32 or 64");
  if (!StrEqual(ParasEndian, "big") && !StrEqual(ParasEndian, "little")) {
    FatalSymexecError("--endian should be either big or little");
  }
  if (ParasNoLogicPath) {
    if (ParasCoqLogicPath != nullptr) {
      FatalSymexecError("you can't use --coq-logic-path together with --no-logic-path");
    }
    ParasCoqLogicPath = nullptr;
  }
  // Both folders may be given as long as one of the two generators is switched off; only two
  // active outputs with a folder each are refused.
  if (NonEmpty(ParasCoqOutputDir) && NonEmpty(ParasLeanOutputDir) && CoqOutput &&
      !ParasNoLeanGen) {
    FatalSymexecError("please specify either --coq-output-dir or --lean-output-dir, not both");
  }
  // --no-lean-gen wins over a Lean output folder. With neither given, LeanOutput keeps the value
  // it already had.
  if (ParasNoLeanGen) {
    LeanOutput = 0;
  } else if (NonEmpty(ParasLeanOutputDir)) {
    LeanOutput = 1;
  }
  if (NonEmpty(ParasLeanOutputDir) && !NonEmpty(ParasCoqOutputDir)) CoqOutput = 0;
  // Has to follow the switch above, since it applies to Lean output only. Under --no-logic-path
  // the Coq path is null here, so the Lean prefix then stays unset unless it was given itself.
  if (LeanOutput && ParasLeanLogicPath == nullptr) ParasLeanLogicPath = ParasCoqLogicPath;
  SetPreprocessorDebug(ParasDebugPreprocessor);
  ParasDeriveOutputPaths();
  // Covers paths given directly as well as derived ones; the folder made in ParasDeriveOutputPaths
  // does not help a --goal-file that points elsewhere.
  for (const char *path : {ParasGoalPath, ParasProofAutoPath, ParasProofManualPath, coq_prog_path}) {
    if (!NonEmpty(path)) continue;
    char *folder = PathDirName(path);
    MakeDirectories(folder);
    free(folder);
  }
  // Without an input path there is nothing to compare the entries of a compile_commands.json with,
  // so the search is skipped and the input folder stays empty.
  if (CurrentInputPath != nullptr) {
    ParasInputFolder = Keep(PathDirName(CurrentInputPath));
    ParasSearchCompileCommands();
  }
  if (ParasSoundnessProof) {
    if (!NonEmpty(coq_prog_path)) {
      FatalSymexecError("please specify --program-path=<path> when using --soundness-proof");
    }
    // Tests the path after derivation. A derived Coq path passes, while one derived in Lean mode
    // ends in .lean and stops the run here.
    if (!StrEndsWith(coq_prog_path, ".v")) {
      FatalSymexecError("--program-path must end with .v when using --soundness-proof");
    }
  }
  // The dump file is written at the end; open it once now so that a path that
  // cannot be written stops the run before any check is made.
  if (ParasSmtUnknownDumpPath != nullptr) {
    FILE *dump = PathFopenRegular(ParasSmtUnknownDumpPath, "w");
    if (dump == nullptr) {
      FatalIoError("cannot open file %s: %s", ParasSmtUnknownDumpPath, FileErrorText(errno));
    }
    fclose(dump);
    SmtUnknownDumpRegister();
  }
  // The report is written at the end; opening it now stops a bad path before
  // any file is read.
  if (ParasAutoVCCheckingReportPath != nullptr) {
    ParasAutoVCCheckingReportStream = PathFopenRegular(ParasAutoVCCheckingReportPath, "w");
    if (ParasAutoVCCheckingReportStream == nullptr) {
      FatalIoError("cannot open file %s: %s", ParasAutoVCCheckingReportPath,
                   FileErrorText(errno));
    }
    // An exit handler cannot be taken back, so this flag outlives ParasReset and keeps a second
    // round of checks in the same process from registering the handler twice.
    static bool registered = false;
    if (!registered) {
      registered = true;
      atexit(AutoVCCheckingReportAtExit);
    }
  }
}

// Covers runs that exit before ParasFinishOutputFiles has handled the report. Write and close
// failures go unreported here, as the process is already ending.
void AutoVCCheckingReportAtExit() {
  if (ParasAutoVCCheckingReportStream == nullptr) return;
  AutoVCCheckingReportWrite();
  fclose(ParasAutoVCCheckingReportStream);
  ParasAutoVCCheckingReportStream = nullptr;
}

void ParasFinishOutputFiles() {
  if (ParasAutoVCCheckingReportStream != nullptr) {
    FILE *out = ParasAutoVCCheckingReportStream;
    // Cleared first so that an old error number is not taken for the reason of a failed write.
    errno = 0;
    AutoVCCheckingReportWrite();
    // Must be null before the stream is closed and before any fatal error below: ending the
    // process runs the exit handler, which would otherwise write to and close the same stream
    // again.
    ParasAutoVCCheckingReportStream = nullptr;
    // The failed write's reason, when the stream's error flag says one failed.
    const int write_error = ferror(out) != 0 ? FileFailureErrno() : 0;
    errno = 0;
    // The close stands first in the condition so that it happens even when a write error is
    // already known. It can also fail by itself, since buffered text may reach the disk only now.
    // An earlier write error takes precedence in the message.
    if (fclose(out) != 0 || write_error != 0) {
      FatalIoError("cannot write file %s: %s", ParasAutoVCCheckingReportPath,
                   FileErrorText(write_error != 0 ? write_error : FileFailureErrno()));
    }
  }
  if (ParasSmtUnknownDumpPath != nullptr && !SmtUnknownDumpWrite()) {
    FatalIoError("cannot write file %s: %s", ParasSmtUnknownDumpPath, FileErrorText(errno));
  }
}

void ParasDeriveOutputPaths() {
  // The Coq folder is the fallback even in Lean mode: if LeanOutput is on without a Lean folder,
  // the .lean names are placed there.
  const char *folder = ParasCoqOutputDir;
  if (LeanOutput && NonEmpty(ParasLeanOutputDir)) {
    folder = ParasLeanOutputDir;
  }
  // Leaving here also leaves ParasFieldDefModuleName unset, so giving every output file by its own
  // option does not produce a module name.
  if (!NonEmpty(folder)) return;
  if (!NonEmpty(CurrentInputPath) && !NonEmpty(ParasInputFileName)) {
    FatalSymexecError("proof output dir requires --input-file or --input-file-name");
  }
  MakeDirectories(folder);
  // ParasInputFileName goes before the real input path, which lets input without a path of its own
  // still get output names.
  char *stem = PathStem(NonEmpty(ParasInputFileName) ? ParasInputFileName : CurrentInputPath);
  const char *goal = "_goal.v", *autoProof = "_proof_auto.v", *manual = "_proof_manual.v";
  const char *program = ".v";
  if (LeanOutput) {
    goal = "_goal.lean", autoProof = "_proof_auto.lean", manual = "_proof_manual.lean";
    program = ".lean";
  }
  // Pairs each setting's address with its suffix so that one loop can test and fill them all; the
  // suffixes were chosen for Coq or Lean just above.
  const struct {
    const char **setting;
    const char *suffix;
  } derived[] = {
      {&ParasGoalPath, goal},
      {&ParasProofAutoPath, autoProof},
      {&ParasProofManualPath, manual},
      {&coq_prog_path, program},
  };
  for (const auto &d : derived) {
    if (!NonEmpty(*d.setting)) *d.setting = Keep(PathJoinSuffix(folder, stem, d.suffix));
  }
  if (!NonEmpty(ParasFieldDefModuleName)) ParasFieldDefModuleName = Keep(xformat("%s_def", stem));
  free(stem);
}

// --- Include search -----------------------------------------------------------

namespace {

bool IsSlash(char c) { return c == '/' || c == '\\'; }

// A quoted string from the opening quote at p: the text with each backslash
// taking the next character literally; *end is set past the closing quote.
char *ReadQuoted(const char *p, const char **end) {
  StrBuf out = StrBufNew();
  p++;
  while (*p != '\0' && *p != '"') {
    if (*p == '\\' && p[1] != '\0') p++;
    StrBufAppendChar(&out, *p);
    p++;
  }
  if (*p == '"') p++;
  *end = p;
  return StrBufDetach(&out);
}

// Expects the text just after the opening bracket. A closing bracket inside a string does not end
// the array, because ReadQuoted steps over the whole string first. The expecting flag lives across
// the loop so that "-I", "inc" given as two elements are joined.
void ArgumentsFromArray(const char *folder, const char *array) {
  int32_t expecting = 0;
  for (const char *p = array; *p != '\0' && *p != ']';) {
    if (*p != '"') {
      p++;
      continue;
    }
    char *argument = ReadQuoted(p, &p);
    CompileCommandsArgument(folder, &expecting, argument);
    free(argument);
  }
}

constexpr size_t kMaxCommandWord = 4095;

// Splits a command line into words at unquoted white space, with quotes removed. For example, cc
// -I"my dir" a.c gives the words cc, -Imy dir and a.c. The text has already lost its JSON
// backslashes in JsonFindStringField, so the ones seen here belong to the command itself.
void ArgumentsFromCommand(const char *folder, const char *command) {
  int32_t expecting = 0;
  StrBuf word = StrBufNew();
  bool inWord = false;
  char quote = 0;
  // Hands over the current word and starts a new one. The buffer is used again after StrBufFree,
  // so that call has to leave it empty and ready for appending.
  auto emit = [&] {
    CompileCommandsArgument(folder, &expecting, StrBufCStr(&word));
    StrBufFree(&word);
    inWord = false;
  };
  for (const char *p = command; *p != '\0'; p++) {
    char c = *p;
    if (quote == 0 && isspace(static_cast<unsigned char>(c))) {
      if (inWord) emit();
      continue;
    }
    // Set before the quotes are looked at, so that a pair of quotes with nothing between them
    // still counts as a word; the buffer's length alone could not show that.
    inWord = true;
    if (quote != 0 && c == quote) {
      quote = 0;
      continue;
    }
    if (quote == 0 && (c == '"' || c == '\'')) {
      quote = c;
      continue;
    }
    // A backslash at the very end of the text stays itself.
    if (c == '\\' && p[1] != '\0') c = *++p;
    StrBufAppendChar(&word, c);
    // A word that reaches the limit is handed over at once and the rest goes on as a new word:
    // 5000 characters arrive as pieces of 4095 and 905.
    if (word.length == kMaxCommandWord) emit();
  }
  if (inWord) emit();
  StrBufFree(&word);
}

// Uses an entry only if its file, resolved against its own directory, is the current input. Both
// fields are required; an entry lacking either is skipped. Every text fetched here is owned here
// and freed at the end on each path.
void SearchEntry(const char *entry) {
  char *folder = JsonFindStringField(entry, "directory");
  char *file = JsonFindStringField(entry, "file");
  char *resolved = folder != nullptr && file != nullptr ? PathResolve(folder, file) : nullptr;
  if (resolved != nullptr && SamePath(resolved, CurrentInputPath)) {
    // The argument array is preferred, and once its key is found the command text is not read,
    // even if no array follows.
    const char *key = strstr(entry, "\"arguments\"");
    if (key != nullptr) {
      const char *array = strchr(key, '[');
      if (array != nullptr) ArgumentsFromArray(folder, array + 1);
    } else {
      char *command = JsonFindStringField(entry, "command");
      if (command != nullptr) ArgumentsFromCommand(folder, command);
      free(command);
    }
  }
  free(resolved);
  free(file);
  free(folder);
}

// Tried in this order, relative to the working directory. The first one that opens is used, even
// if it turns out to have no entry for the input.
const char *const kProbedCompileCommands[] = {
    "compile_commands.json",
    "build/debug/compile_commands.json",
    "build/compile_commands.json",
    "build/release/compile_commands.json",
    "build/debug-asan/compile_commands.json",
};

}  // namespace

void ParasSearchCompileCommands() {
  const char *path = ParasCompileCommandsPath;
  // A path given by option skips the probing altogether, so the usual places are no fallback for a
  // given file that cannot be read.
  for (size_t i = 0; path == nullptr && i < sizeof kProbedCompileCommands / sizeof(char *); i++) {
    FILE *f = FileOpen(kProbedCompileCommands[i], FILE_READ);
    if (f == nullptr) continue;
    FileClose(f);
    path = kProbedCompileCommands[i];
  }
  if (path == nullptr) return;
  char *text = ReadWholeFile(path);
  if (text == nullptr) return;
  // Each entry runs from a '{' to the brace that closes it; braces inside
  // strings do not count.
  const char *p = text;
  while ((p = strchr(p, '{')) != nullptr) {
    const char *q = p;
    const char *close = nullptr;
    int32_t depth = 0;
    while (*q != '\0' && close == nullptr) {
      if (*q == '"') {
        // Steps over a string as a whole. A backslash takes its next character along, so an
        // escaped quote does not end the string early, and a file name such as "a}b.c" leaves the
        // depth unchanged.
        q++;
        while (*q != '\0' && *q != '"') q += (*q == '\\' && q[1] != '\0') ? 2 : 1;
        if (*q == '"') q++;
        continue;
      }
      if (*q == '{') depth++;
      // For {"a":{}} the depth runs 1, 2, 1, 0, and only the last brace closes the entry.
      if (*q == '}' && --depth == 0) close = q;
      q++;
    }
    // An entry that is never closed ends the search; the entries before it have already been used.
    if (close == nullptr) break;
    char *entry = xstrndup(p, static_cast<int>(close - p + 1));
    SearchEntry(entry);
    free(entry);
    // Going on behind the closing brace keeps objects nested in an entry from being taken as
    // entries themselves.
    p = close + 1;
  }
  free(text);
}

// Works by text search and not by parsing: it finds the first quoted key, then the next colon,
// then expects a string. Nesting is not tracked, so a key inside a nested object can be found too.
char *JsonFindStringField(const char *object, const char *key) {
  if (object == nullptr || key == nullptr) return nullptr;
  char quoted[128];
  // The quotes are part of the search text, so looking for "file" does not stop at "profile". The
  // buffer holds keys of up to 125 characters besides the two quotes and the end mark; a longer
  // one would be cut.
  snprintf(quoted, sizeof quoted, "\"%s\"", key);
  const char *at = strstr(object, quoted);
  if (at == nullptr) return nullptr;
  const char *p = strchr(at + strlen(quoted), ':');
  if (p == nullptr) return nullptr;
  p++;
  while (isspace(static_cast<unsigned char>(*p))) p++;
  // A value that is not a string, such as a number, null or an array, counts as not found.
  if (*p != '"') return nullptr;
  const char *end;
  return ReadQuoted(p, &end);
}

void CompileCommandsArgument(const char *entry_folder, int32_t *expecting_path,
                             const char *argument) {
  // Comes before the option tests, so whatever follows a lone "-I" is taken as its path, even if
  // it looks like an option.
  if (*expecting_path) {
    IncludeDirAdd(entry_folder, argument);
    *expecting_path = 0;
    return;
  }
  // These three take their path from the next argument. Only -I is also recognised with the path
  // attached: -Iinc yields "inc" below. All the folders go into the same list.
  if (StrEqual(argument, "-I") || StrEqual(argument, "-isystem") ||
      StrEqual(argument, "-iquote")) {
    *expecting_path = 1;
  } else if (strlen(argument) > 2 && StrStartsWith(argument, "-I")) {
    IncludeDirAdd(entry_folder, argument + 2);
  }
}

// Adds a folder to IncludeFolders once, resolved against the entry's directory and ending in a
// slash. The list takes over the new text; a duplicate is freed instead.
void IncludeDirAdd(const char *entry_folder, const char *path) {
  char *resolved = PathResolve(entry_folder, path);
  if (resolved == nullptr) return;
  const size_t n = strlen(resolved);
  // Done before the comparison below, so that "inc" and "inc/" count as the same folder. The
  // length test keeps an empty text from being read at index -1.
  if (n > 0 && !IsSlash(resolved[n - 1])) {
    char *slashed = xformat("%s/", resolved);
    free(resolved);
    resolved = slashed;
  }
  if (IncludeFolders != nullptr) {
    for (const StringListNode *node = IncludeFolders->head; node != nullptr; node = node->next) {
      if (StrEqual(node->str, resolved)) {
        free(resolved);
        return;
      }
    }
  }
  IncludeFolders = StringListAppend(resolved, IncludeFolders);
}

// --- Reset --------------------------------------------------------------------

void ParasReset() {
  FileClose(ParasInputStream);
  ParasInputStream = nullptr;
  ParasCompileCommandsPath = nullptr;
  charMappingFree(ParasStrategyFolderLogicPaths);
  ParasStrategyFolderLogicPaths = nullptr;
  ParasCoqLogicPath = nullptr;
  ParasLeanLogicPath = nullptr;
  ParasNoLogicPath = 0;
  ParasGenAndBackup = 0;
  ParasCoqOutputDir = nullptr;
  ParasLeanOutputDir = nullptr;
  ParasIsabelleOutputDir = nullptr;
  ParasIsabelleSession = nullptr;
  ParasNoIsabelleGen = 0;
  ParasIsabelleExplicitTypes = 0;
  ParasGoalPath = nullptr;
  ParasProofAutoPath = nullptr;
  ParasProofManualPath = nullptr;
  ParasProofManualAsTemplate = 0;
  ParasNoLeanGen = 0;
  ParasStrategyGen = 0;
  ParasConassertion = 0;
  ParasDebugPreprocessor = 0;
  ExecInfoOutput = 0;
  ParasFullAuto = 0;
  ParasFloatFiniteVc = 0;
  ParasDumpPartialProgram = 0;
  ParasDumpPartialStatements = 0;
  ParasDumpPstree = 0;
  coq_prog_path = nullptr;
  ParasSoundnessProof = 0;
  strategy_folder_path = nullptr;
  ParasAutoVCCheckingReportPath = nullptr;
  // Closes a report still open without writing it. The null that follows keeps the exit handler,
  // which stays registered, from using the closed stream.
  FileClose(ParasAutoVCCheckingReportStream);
  ParasAutoVCCheckingReportStream = nullptr;
  ParasWitnessStatesPrinted = 1;
  ParasInputFolder = "";
  ParasFieldDefModuleName = nullptr;
  ParasFieldDefSkipped = 0;
  // Freed only after the settings that may point into this list, such as the output paths, the
  // input folder and the module name, have been put back above, so none is left pointing at freed
  // text.
  StringListFree(DerivedTexts);
  DerivedTexts = nullptr;
  SettingsReset();
  CliReset();
}
