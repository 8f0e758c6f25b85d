#include "SymExec/VerifyDriver.h"

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>

#include "SymExec/Cli.h"
#include "SymExec/CoqPrint/CoqStrategyFiles.h"
#include "SymExec/Paras.h"
#include "SymExec/ProofOutput.h"
#include "SymExec/SymExec/VcCheck.h"
#include "SymExec/SymExec/Witness.h"
#include "SymExec/VerifyReport.h"
#include "SymExec/middle_end/PSTreeExec.h"
#include "SymExec/middle_end/SymState.h"
#include "assertions/assertion.h"
#include "assertions/func_spec.h"
#include "assertions/mapping.h"
#include "common/diag.h"
#include "common/file.h"
#include "common/list.h"
#include "common/path.h"
#include "common/settings.h"
#include "common/trace.h"
#include "frontend/include.h"
#include "frontend/parse_driver.h"
#include "frontend/parse_tree.h"
#include "frontend/partial_program.h"
#include "leanprint/LeanStrategyFiles.h"
#include "platform/file.h"
#include "platform/stack.h"
#include "semantics/env.h"
#include "semantics/expr_checks.h"
#include "semantics/func_specs.h"
#include "semantics/pipeline.h"
#include "strategy/strategy_load.h"

int32_t VerifyListWitnesses = 0;
int32_t VerifyTiming = 0;
const char *VerifyBuiltinSoundnessDir = nullptr;
const char *VerifyStrategySoundnessDir = nullptr;

namespace {

// The run's state: the program list (newest first, the sets live until the
// end of the run) and the number of functions run.
VerifiedProgram *program_list = nullptr;
int32_t verified_count = 0;
// Whether the end of the run reads the functions' witness sets (the proof
// files and the Auto-VC-Checking report do). Without that reader a function's
// set is released once its printable copy is made, and in text output the
// printable copy keeps only what the RESULT line counts: kept to the end,
// they made the memory of a run grow by their whole size per function.
bool keep_witness_sets = true;

bool NonEmpty(const char *s) { return s != nullptr && s[0] != '\0'; }

bool SameText(const char *a, const char *b) {
  if (a == nullptr || b == nullptr) return a == b;
  return strcmp(a, b) == 0;
}

int32_t CountUnproved(const PrintableWitness *list) {
  int32_t n = 0;
  for (; list != nullptr; list = list->next)
    if (list->result == 0) n++;
  return n;
}

int32_t CountAll(const PrintableWitness *list) {
  int32_t n = 0;
  for (; list != nullptr; list = list->next) n++;
  return n;
}

// Text for one line of the report: a name or a text from the input (a file
// name, a #line name) printed raw could forge a line such as "RESULT: proved"
// or drive the terminal. Caller frees.
char *Shown(const char *text) { return DiagnosticEscapeControls(text, 0); }

// Each line of text after indent.
void PrintIndented(FILE *out, const char *indent, const char *raw) {
  char *text = DiagnosticEscapeControls(raw, 1);
  const char *p = text;
  do {
    const char *end = strchr(p, '\n');
    size_t n = end != nullptr ? static_cast<size_t>(end - p) : strlen(p);
    fprintf(out, "%s%.*s\n", indent, static_cast<int>(n), p);
    p = end != nullptr ? end + 1 : nullptr;
  } while (p != nullptr && *p != '\0');
  free(text);
}

void PrintObligations(FILE *out, const char *kind, const PrintableWitness *list,
                      int32_t list_witnesses) {
  for (const PrintableWitness *w = list; w != nullptr; w = w->next) {
    char *file = Shown(w->location != nullptr && w->location->file != nullptr
                           ? w->location->file
                           : "?");
    int32_t line = w->location != nullptr ? w->location->line : 0;
    if (w->result != 0) {
      fprintf(out, "proved %s %s:%d\n", kind, file, line);
    } else {
      fprintf(out, "manual %s %s:%d: %s\n", kind, file, line, VerifyObligationSummary(kind));
    }
    free(file);
    if (list_witnesses) {
      fprintf(out, "  source:\n");
      PrintIndented(out, "    ", w->source);
      fprintf(out, "  target:\n");
      PrintIndented(out, "    ", w->target);
    }
  }
}

// In JSON output the dispatcher records the written derivations; in text
// output the driver records the same ones, so that both count alike.
void RecordDerivationsText(const PartialProgram *item) {
  if (JsonOutput || (item->kind != PP_FUNC_DEF && item->kind != PP_FUNC_DECL)) return;
  const ParsedTypeName *head = item->func.type_name;
  const char *name = head != nullptr ? ParsedDeclaratorName(head->declarator) : nullptr;
  int32_t line = item->start != nullptr ? item->start->line : 0;
  int32_t end_line = item->end != nullptr ? item->end->line : line;
  for (const ParsedFuncSpecList *s = item->func.specs; s != nullptr; s = s->next) {
    const ParsedFuncSpec *spec = s->spec;
    if (spec->name == nullptr || spec->derived_from == nullptr) continue;
    VerifyReportAddDerivation(VerifyReportCurrent(),
                              SpecDerivationNew(name, spec->name, spec->derived_from, line,
                                                end_line, 0, nullptr, nullptr, nullptr, nullptr));
  }
}

void OnItem(PartialProgram *item, SymbolEnv *env) {
  RecordDerivationsText(item);
  SemanticProcessItem(item, OnItem, env);
  PartialProgramFree(item);
}

// After the fatal diagnostic: the last line of a text run.
void OnFatal(int32_t) {
  if (JsonOutput) return;
  fflush(stderr);
  fputs("RESULT: failed\n", stdout);
  fflush(stdout);
}

}  // namespace

void VerifyDriverAddOptions(CliOptionTable *table) {
  // The driver's own options; those with a help text are listed by --help
  // under General.
  CliOption general[12];
  CliFlagOption(&general[0], "--json", &JsonOutput, 1,
                "Print the JSON verification report instead of text");
  CliFlagOption(&general[1], "--Json-output", &JsonOutput, 1, "Same as --json");
  CliStringOption(&general[2], "--input-file-name", &ParasInputFileName, "name",
                  "Name the proof files after this name instead of the input file");
  CliStringOption(&general[3], "--program-path", &coq_prog_path, "path", nullptr);
  CliFlagOption(&general[4], "--soundness-proof", &ParasSoundnessProof, 1, nullptr);
  CliFlagOption(&general[5], "--exec-info", &ExecInfoOutput, 1, "Print the execution trace");
  CliStringOption(&general[6], "--auto-vc-report", &ParasAutoVCCheckingReportPath, "file",
                  "Write the Auto-VC-Checking report to a file");
  CliStringOption(&general[7], "--smt-unknown-dump", &ParasSmtUnknownDumpPath, "file",
                  "Append the solver checks left undecided to a file");
  CliFlagOption(&general[8], "--list-witnesses", &VerifyListWitnesses, 1,
                "List the source and target of each obligation");
  CliFlagOption(&general[9], "--timing", &VerifyTiming, 1,
                "Print each verified function's time on standard error");
  CliStringOption(&general[10], "--builtin-soundness-dir", &VerifyBuiltinSoundnessDir, "dir",
                  "Write the soundness files of the built-in rule texts loaded to a folder");
  CliStringOption(&general[11], "--strategy-soundness-dir", &VerifyStrategySoundnessDir, "dir",
                  "Write the soundness files of the user strategy files loaded to a folder");
  CliOptionsAppend(table, CLI_CATEGORY_GENERAL, general, 12);
  ParasAddInputOptions(table);
  ParasAddOutputOptions(table);
  ParasAddLogicOptions(table);
  ParasAddStrategyOptions(table);
  ParasAddExecutionOptions(table);
  ParasAddDiagnosticsOptions(table);
  ParasAddAssertionFormatOptions(table);
}

int32_t VerifyFunctionVerdictOf(const PrintableWitnessSet *set, int32_t unsolved_derivations) {
  if (set == nullptr) return VERIFY_FUNCTION_SKIPPED;
  int32_t unproved = set->asm_obligations + unsolved_derivations + CountUnproved(set->entail) +
                     CountUnproved(set->safety) + CountUnproved(set->return_check) +
                     CountUnproved(set->partial_solve) + CountUnproved(set->which_implies);
  return unproved == 0 ? VERIFY_FUNCTION_PROVED : VERIFY_FUNCTION_UNPROVED;
}

const char *VerifyFunctionVerdictName(int32_t verdict) {
  switch (static_cast<VerifyFunctionVerdict>(verdict)) {
    case VERIFY_FUNCTION_PROVED:
      return "proved";
    case VERIFY_FUNCTION_UNPROVED:
      return "unproved";
    case VERIFY_FUNCTION_SKIPPED:
      return "skipped";
  }
  FatalInternalError("VerifyFunctionVerdictName: unknown verdict %d", verdict);
}

int32_t VerifyUnsolvedDerivations(const VerifyReport *report, const char *function) {
  int32_t n = 0;
  for (const SpecDerivation *s = report != nullptr ? report->derivations : nullptr; s != nullptr;
       s = s->next) {
    if (s->solved == 0 && (function == nullptr || SameText(s->function, function))) n++;
  }
  return n;
}

void VerifyPrintFunctionText(FILE *out, const char *name, int32_t verdict,
                             const PrintableWitnessSet *set, int32_t list_witnesses) {
  char *shown = Shown(name != nullptr ? name : "?");
  fprintf(out, "function %s: %s\n", shown, VerifyFunctionVerdictName(verdict));
  free(shown);
  if (set == nullptr) return;
  struct Kind {
    const char *word;
    const PrintableWitness *list;
  };
  // The counts line has its own order; the obligations follow the report's.
  const Kind counted[] = {{"safety", set->safety},
                          {"entailment", set->entail},
                          {"return_entailment", set->return_check},
                          {"partial_solve", set->partial_solve},
                          {"which_implies", set->which_implies}};
  for (const Kind &k : counted) {
    fprintf(out, "%s %d/%d ", k.word, CountAll(k.list) - CountUnproved(k.list), CountAll(k.list));
  }
  fprintf(out, "asm %d\n", set->asm_obligations);
  const Kind listed[] = {{"entailment", set->entail},
                         {"safety", set->safety},
                         {"return_entailment", set->return_check},
                         {"partial_solve", set->partial_solve},
                         {"which_implies", set->which_implies}};
  for (const Kind &k : listed) PrintObligations(out, k.word, k.list, list_witnesses);
}

void VerifyPrintDerivationsText(FILE *out, const VerifyReport *report) {
  for (const SpecDerivation *s = report != nullptr ? report->derivations : nullptr; s != nullptr;
       s = s->next) {
    if (s->solved != 0) continue;
    char *function = Shown(s->function != nullptr ? s->function : "?");
    char *target = Shown(s->targetSpec != nullptr ? s->targetSpec : "?");
    char *source = Shown(s->sourceSpec != nullptr ? s->sourceSpec : "?");
    fprintf(out, "derivation %s: %s <= %s: manual spec_entailment line %d: %s\n", function,
            target, source, s->location != nullptr ? s->location->line : 0,
            VerifyObligationSummary("spec_entailment"));
    free(function);
    free(target);
    free(source);
  }
}

void VerifyPrintUserStrategiesText(FILE *out, const StringList *files) {
  if (files == nullptr || files->head == nullptr) return;
  fputs("user strategy files: ", out);
  for (const StringListNode *n = files->head; n != nullptr; n = n->next) {
    char *file = Shown(n->str != nullptr ? n->str : "?");
    fprintf(out, "%s%s", n == files->head ? "" : ", ", file);
    free(file);
  }
  fputs(" (their rules are trusted until their soundness files are checked)\n", out);
}

int32_t VerifyExitStatusOf(const char *result) {
  if (strcmp(result, "proved") == 0) return VERIFY_EXIT_PROVED;
  if (strcmp(result, "unproved") == 0) return VERIFY_EXIT_UNPROVED;
  if (strcmp(result, "nothing verified") == 0) return VERIFY_EXIT_NOTHING_VERIFIED;
  return VERIFY_EXIT_FAILED;
}

void VerifyDriverFunctionDone(func_info *func, ASTBuilder *builder, PSTreeNode *,
                              SymbolEnv *env) {
  if (ParasSyntaxOnly || func == nullptr) return;
  const char *name = func->name;
  FuncRun *run = FuncRunEnter(func, env);
  if (run == nullptr) {
    if (!JsonOutput) {
      VerifyPrintFunctionText(stdout, name, VERIFY_FUNCTION_SKIPPED, nullptr, 0);
      fflush(stdout);
    }
    return;
  }
  // The entry is linked in both output modes: the RESULT line reads the
  // same status rule as the JSON report.
  VerifyReport *report = VerifyReportCurrent();
  FunctionVCEntry *entry = FunctionVCEntryNew(name);
  VerifyReportAddFunctionEntry(report, entry);
  VerifyReportSetFunction(report, name);
  WitnessSet *set = WitnessSetNew();
  auto start = std::chrono::steady_clock::now();
  PSTreeExecFunction(SymStateNewNormal(AssertionListDeepCopy(run->entry)), builder, run->specs,
                     env, &set);
  auto elapsed = std::chrono::steady_clock::now() - start;
  FuncRunLeave(run, env);
  FunctionVCEntrySetWitnesses(entry, set, env);
  if (keep_witness_sets) {
    program_list = VerifiedProgramPrepend(name, set, program_list);
  } else {
    WitnessSetFree(set);
  }
  verified_count++;
  if (!JsonOutput) {
    int32_t verdict =
        VerifyFunctionVerdictOf(entry->witnesses, VerifyUnsolvedDerivations(report, name));
    VerifyPrintFunctionText(stdout, name, verdict, entry->witnesses, VerifyListWitnesses);
    fflush(stdout);
    // Only the JSON report prints the texts later.
    PrintableWitnessSetDropTexts(entry->witnesses);
  }
  if (VerifyTiming) {
    char *shown = Shown(name != nullptr ? name : "?");
    fprintf(stderr, "time %s %lld\n", shown,
            static_cast<long long>(
                std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count()));
    free(shown);
  }
}

VerifiedProgram *VerifyDriverProgram() { return program_list; }
int32_t VerifyDriverVerifiedCount() { return verified_count; }

namespace {

const char *driver_program = nullptr;
const char *driver_description = nullptr;

// The whole run, on the work thread (platform/stack.h).
int VerifyDriverRun(int argc, char **argv) {
  const char *program = driver_program;
  const char *description = driver_description;
  VerifyReportInstallSink();
  SetFatalErrorHook(OnFatal);
  // Settings no option sets, before the options run. Plain messages: the
  // text output is read by programs, and progress lines would mix into it.
  PlainOutput = 1;
  // A file cut short inside a block would otherwise lose its last item
  // without a word, and the rest would be reported proved.
  ParseEofOpenBraceFatal = 1;
  // A bit-field's width is dropped, so no verdict may rest on a model of one.
  ParasStopAtBitFields = 1;
  // Where C leaves the order open, a call that touches memory must not meet
  // another access to memory: the run follows one order only.
  UnsequencedCallEffects = 1;
  ExecInfoOutput = 0;
  SetIncludeFolders(StringListNew());
  ParasStrategyFolderLogicPaths = charMappingNew(1);
  ParasStrategyFolders = StringListNew();
  VcCheckInstallHooks();

  CliOptionTable table;
  CliOptionTableInit(&table);
  VerifyDriverAddOptions(&table);
  if (argc > 0) argv[0] = const_cast<char *>(program);
  CliParse(argc, argv, description, &table);
  CliOptionTableFree(&table);
  ParasCheckOptions();
  if (!NonEmpty(CurrentInputPath)) FatalCliError("no input file");

  // Lean mode prints Lean files; the Coq switch is on at start, so Coq files
  // are printed only when a goal path is set too.
  bool lean_files = LeanOutput != 0;
  bool coq_files = !lean_files && CoqOutput != 0 && NonEmpty(ParasGoalPath);
  if (lean_files) {
    LeanOpenOutputFiles();
  } else if (coq_files) {
    CoqOpenOutputFiles(ParasGenAndBackup);
  }

  if (NonEmpty(VerifyBuiltinSoundnessDir)) {
    CoqStrategySoundnessInstall();
    setStrategyExportFolders(nullptr, VerifyBuiltinSoundnessDir);
  }
  if (NonEmpty(VerifyStrategySoundnessDir)) {
    ParasStrategyGen = 1;
    strategy_folder_path = VerifyStrategySoundnessDir;
    LeanStrategyNamesInstall();
    RequireStrategySoundnessNames(true, lean_files ? nullptr : VerifyStrategySoundnessDir);
  }

  keep_witness_sets = lean_files || coq_files || ParasAutoVCCheckingReportStream != nullptr;
  SymbolEnv env{};
  VerifyReport *report = VerifyReportCurrent();
  // Text output prints the obligations' states only when asked to list them.
  report->witnessTexts = JsonOutput || VerifyListWitnesses ? 1 : 0;
  ParasWitnessStatesPrinted = keep_witness_sets || report->witnessTexts != 0 ? 1 : 0;
  VerifyReportSetFile(report, CurrentInputPath);
  VerifyReportSetEnvironment(report, &env);
  VerifyReportExpectFunctions(report);
  SemanticSetBodyHooks(BodyDriverHooks{nullptr, VerifyDriverFunctionDone});
  SemanticCheckFile(CurrentInputPath, &env, OnItem);
  SemanticSetBodyHooks(BodyDriverHooks{nullptr, nullptr});
  setStrategyExportFolders(nullptr, nullptr);

  // The strategy files' soundness files come before the program's files,
  // which import them.
  if (NonEmpty(VerifyStrategySoundnessDir) && LoadedStrategyFiles != nullptr) {
    MakeDirectories(VerifyStrategySoundnessDir);
    for (const StringListNode *n = LoadedStrategyFiles->head; n != nullptr; n = n->next) {
      if (lean_files) {
        LeanEmitStrategyFileSoundness(n->str, &env);
      } else {
        CoqEmitStrategyFileSoundness(n->str, &env);
      }
    }
  }

  if (lean_files) {
    LeanPrintProgramFiles(program_list, &env);
  } else if (coq_files) {
    CoqPrintProgramFiles(program_list, &env);
  } else if (ParasAutoVCCheckingReportStream != nullptr) {
    WitnessSetListCheck(program_list, &env);
  }

  // The files asked for are part of the result, and so are the warnings on
  // standard error: one that could not be written fails the run.
  ParasFinishOutputFiles();
  errno = 0;
  if (fflush(stderr) != 0 || ferror(stderr)) {
    FatalIoError("cannot write standard error: %s", FileErrorText(FileFailureErrno()));
  }

  // Text and JSON print the same status.
  const char *result = VerifyReportStatus(report);
  if (JsonOutput) {
    VerifyReportPrintJson(report);
    printf("\n");
  } else {
    VerifyPrintDerivationsText(stdout, report);
    VerifyPrintUserStrategiesText(stdout, LoadedUserStrategyFiles);
    printf("RESULT: %s\n", result);
  }
  // A report that did not reach standard output in full says nothing.
  int status = FileFlushStandardStreams() ? VerifyExitStatusOf(result) : VERIFY_EXIT_FAILED;

  VerifyReportSetEnvironment(report, nullptr);
  VerifyDriverReset();
  EnvFree(&env);
  return status;
}

}  // namespace

int VerifyDriverMain(int argc, char **argv, const char *program, const char *description) {
  PlatformHoldStandardDescriptors();
  driver_program = program;
  driver_description = description;
  return RunOnWorkStack(VerifyDriverRun, argc, argv);
}

void VerifyDriverReset() {
  VerifiedProgramFree(program_list);
  program_list = nullptr;
  verified_count = 0;
  keep_witness_sets = true;
  ParasWitnessStatesPrinted = 1;
  VerifyListWitnesses = 0;
  VerifyTiming = 0;
  UnsequencedCallEffects = 0;
  VerifyBuiltinSoundnessDir = nullptr;
  VerifyStrategySoundnessDir = nullptr;
  RequireStrategySoundnessNames(false, nullptr);
}
