// Test-only driver of the verifier's option table: registers the seven option
// groups and the test options, runs CliParse and ParasCheckOptions on its
// arguments and prints every setting as one name=value line.
//
// The program name and description are fixed so that help is stable. Before
// parsing it turns on the verbose trace and strategy soundness switches (so
// that the options clearing them are seen), creates the empty include list
// and "-slp" mapping, and makes messages plain; a fatal error's kind follows
// its message as "kind: NAME" on standard error.
#include <cstdio>
#include <cstdlib>

#include "SymExec/Cli.h"
#include "SymExec/Paras.h"
#include "SymExec/VerifyReport.h"
#include "assertions/mapping.h"
#include "common/diag.h"
#include "common/list.h"
#include "frontend/include.h"
#include "frontend/preproc.h"

namespace {

// Runs a command line through the verifier's option table and shows the state it leaves behind.
// The options store into global variables, and those variables alone link the two halves: parsing
// writes them, PrintSettings reads them. The order in main matters: message handling and initial
// values first, then registration, parsing and checking, then printing. Clean-up comes last,
// because printing still reads what it lets go.
constexpr const char *kProgram = "tool_verifier_options";
constexpr const char *kDescription = "Reads the verifier's options and prints every setting.";

// Installed by main as the fatal error hook; writing to standard error keeps the kind out of the
// settings on standard output.
void PrintKind(int32_t kind) { fprintf(stderr, "kind: %s\n", DiagnosticKindName(kind)); }

// Null must not reach %s, so an unset string prints as (none). An empty string prints nothing
// after the equals sign, which keeps the two apart.
const char *Text(const char *s) { return s != nullptr ? s : "(none)"; }

void Int(const char *name, int32_t value) { printf("%s=%d\n", name, value); }
void Str(const char *name, const char *value) { printf("%s=%s\n", name, Text(value)); }
// An address would differ from run to run, so only whether the stream is set is printed.
void Stream(const char *name, FILE *value) {
  printf("%s=%s\n", name, value != nullptr ? "open" : "(none)");
}

void PrintSettings() {
  Stream("input stream", ParasInputStream);
  Str("input path", CurrentInputPath);
  Str("compile-commands path", ParasCompileCommandsPath);
  Str("Coq logical path", ParasCoqLogicPath);
  Str("Lean import prefix", ParasLeanLogicPath);
  Str("CRules module", ParasCRulesModule);
  Int("arch", ParasArch);
  Str("endian", ParasEndian);
  Int("no-CRules", ParasNoCRules);
  Int("no-logic-path", ParasNoLogicPath);
  Int("backup", ParasGenAndBackup);
  Str("Coq output folder", ParasCoqOutputDir);
  Str("Lean output folder", ParasLeanOutputDir);
  Str("Isabelle output folder", ParasIsabelleOutputDir);
  Str("Isabelle session", ParasIsabelleSession);
  Int("no-Isabelle", ParasNoIsabelleGen);
  Int("Isabelle explicit types", ParasIsabelleExplicitTypes);
  Str("goal path", ParasGoalPath);
  Str("auto proof path", ParasProofAutoPath);
  Str("manual proof path", ParasProofManualPath);
  Int("manual template", ParasProofManualAsTemplate);
  Int("Coq generation", CoqOutput);
  Int("no-Lean", ParasNoLeanGen);
  Str("strategy file list", ParasStrategyFilePath);
  Int("strategy soundness", ParasStrategyGen);
  Int("strategy application limit", ParasStrategyApplicationLimit);
  Int("no-record-strategies", ParasNoRecordStrategies);
  Str("record strategy export folder", ParasExportRecordStrategyDir);
  Int("conassertion", ParasConassertion);
  Int("preprocessor debug", ParasDebugPreprocessor);
  Int("preprocessor macro printing", PreprocessorDebug);
  Int("verbose trace", ExecInfoOutput);
  Int("full-auto", ParasFullAuto);
  Int("syntax-only", ParasSyntaxOnly);
  Int("float finite VC", ParasFloatFiniteVc);
  Int("dump partial program", ParasDumpPartialProgram);
  Int("dump partial statements", ParasDumpPartialStatements);
  Int("dump pstree", ParasDumpPstree);
  Int("assertion format", AssertionFormat);
  Int("JSON output", JsonOutput);
  Str("input file name", ParasInputFileName);
  Str("program path", coq_prog_path);
  Int("soundness proof", ParasSoundnessProof);
  Int("Lean mode", LeanOutput);
  Str("input folder", ParasInputFolder);
  Str("field-definition module", ParasFieldDefModuleName);
  Int("field-definition skipped", ParasFieldDefSkipped);
  // A null list and an empty one both print no line; otherwise there is one line per folder, from
  // the head on.
  if (IncludeFolders != nullptr) {
    for (const StringListNode *n = IncludeFolders->head; n != nullptr; n = n->next) {
      Str("include", n->str);
    }
  }
  if (ParasStrategyFolders != nullptr) {
    for (const StringListNode *n = ParasStrategyFolders->head; n != nullptr; n = n->next) {
      // The folder name is the key into a separate mapping. A folder without an entry prints
      // (unmapped), while an entry with a null payload prints (none).
      const MappingValue *v = charMappingFind(n->str, ParasStrategyFolderLogicPaths);
      printf("strategy folder=%s -> %s\n", n->str,
             v != nullptr ? Text(static_cast<const char *>(v->payload)) : "(unmapped)");
    }
  }
  // From here on the values are answers of functions, not stored settings, asked after parsing so
  // that they can reflect the options given.
  Int("pointer size", ArchPointerSize());
  Int("long", ArchResolveLongKind(ARCH_KIND_LONG));
  Int("unsigned long", ArchResolveLongKind(ARCH_KIND_ULONG));
  Int("size_t", ArchSizeTKind());
  Int("ptrdiff_t", ArchPtrdiffTKind());
  Str("CRules by arch", DefaultCRulesModuleNameByArch());
  Str("CRules", DefaultCRulesModuleName());
}

}  // namespace

int main(int argc, char **argv) {
  VerifyReportInstallSink();
  PlainOutput = 1;
  // Set before the table is built, so that a fatal error during registration, parsing or checking
  // also reports its kind.
  SetFatalErrorHook(PrintKind);
  ExecInfoOutput = 1;
  ParasStrategyGen = 1;
  SetIncludeFolders(StringListNew());
  ParasStrategyFolderLogicPaths = charMappingNew(1);
  ParasStrategyFolders = StringListNew();

  // Settings that no group registers but the messages name.
  CliOption test[4];
  CliFlagOption(&test[0], "--Json-output", &JsonOutput, 1, nullptr);
  CliStringOption(&test[1], "--input-file-name", &ParasInputFileName, "name", nullptr);
  CliStringOption(&test[2], "--program-path", &coq_prog_path, "path", nullptr);
  CliFlagOption(&test[3], "--soundness-proof", &ParasSoundnessProof, 1, nullptr);

  CliOptionTable table;
  CliOptionTableInit(&table);
  // The count must match the entries filled in above: a larger one would reach unset elements, a
  // smaller one would leave options out.
  CliOptionsAppend(&table, CLI_CATEGORY_GENERAL, test, 4);
  ParasAddInputOptions(&table);
  ParasAddOutputOptions(&table);
  ParasAddLogicOptions(&table);
  ParasAddStrategyOptions(&table);
  ParasAddExecutionOptions(&table);
  ParasAddDiagnosticsOptions(&table);
  ParasAddAssertionFormatOptions(&table);

  char *fixed[1] = {const_cast<char *>(kProgram)};
  // With argc 0, argv[0] is the terminating null pointer and is left alone.
  if (argc > 0) argv[0] = fixed[0];
  CliParse(argc, argv, kDescription, &table);
  // Runs on the final values, once parsing has returned; if either call ends the program, no
  // settings are printed.
  ParasCheckOptions();
  PrintSettings();

  CliOptionTableFree(&table);
  // Must follow PrintSettings, which reads these variables. The include folders and input path are
  // cleared through their own setters.
  ParasReset();
  SetIncludeFolders(nullptr);
  SetCurrentInputPath(nullptr);
  return 0;
}
