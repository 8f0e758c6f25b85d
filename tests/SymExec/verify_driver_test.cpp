// The verification driver's rules: function verdicts, the text block of a
// function, the RESULT word and exit status by the report's status rule
// (the same rule the JSON "status" reads), and unsolved derivations.
#include "SymExec/VerifyDriver.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "SymExec/Cli.h"
#include "SymExec/Paras.h"
#include "SymExec/SymExec/Witness.h"
#include "SymExec/VerifyReport.h"
#include "common/diag.h"
#include "common/json.h"
#include "common/list.h"
#include "common/settings.h"
#include "common/trace.h"

namespace {

// The file name is a string literal that is never freed or written; the const_cast is there only
// because the field is a plain char pointer. Column 3 shows up in no expected text, which gives
// places as file and line, such as f.c:5.
SourceLocation Loc(int32_t line) {
  SourceLocation loc{};
  loc.file = const_cast<char *>("f.c");
  loc.line = line;
  loc.column = 3;
  return loc;
}

PrintableWitness *W(int32_t line, int32_t result, PrintableWitness *next = nullptr) {
  SourceLocation loc = Loc(line);
  return PrintableWitnessNew(&loc, result, "x == 1", "x > 0", next);
}

// Zeroed memory makes every obligation list null and the asm count 0, so a test fills in only the
// fields it is about. A test that keeps the set for itself releases it with
// PrintableWitnessSetFree.
PrintableWitnessSet *NewSet() {
  return static_cast<PrintableWitnessSet *>(calloc(1, sizeof(PrintableWitnessSet)));
}

// Runs a printer against a memory stream and returns what it wrote. The printer is a plain
// function pointer that can capture nothing, so its data travels through arg.
std::string Capture(void (*fill)(FILE *out, void *arg), void *arg) {
  char *text = nullptr;
  size_t size = 0;
  FILE *out = open_memstream(&text, &size);
  fill(out, arg);
  // The stream sets text and size only on a flush or close, so the close has to come before text
  // is read. The buffer then belongs to the caller and is released with free.
  fclose(out);
  std::string s = text != nullptr ? text : "";
  free(text);
  return s;
}

const char *JsonStatus(const VerifyReport *report) {
  // Static, so that the returned pointer outlives the call; the next call overwrites it, so
  // compare the result before asking again. The word is copied out of the JSON tree because the
  // tree is freed before returning.
  static std::string status;
  JsonValue *json = VerifyReportToJson(report);
  status = "(none)";
  for (const JsonMember *m = json->members; m != nullptr; m = m->next) {
    if (m->key != nullptr && strcmp(m->key, "status") == 0) status = m->value->string;
  }
  JsonFree(json);
  return status.c_str();
}

// The inputs of one verdict and the verdict they must give. The first row has everything proved,
// and each later row spoils a single input, so a failure points at the input that was ignored.
struct VerdictRow {
  const char *name;
  int32_t safety_result;
  int32_t entail_result;
  int32_t asm_obligations;
  int32_t unsolved_derivations;
  int32_t verdict;
};

TEST(VerifyDriverTest, FunctionVerdicts) {
  const VerdictRow rows[] = {
      {"every obligation proved", 1, 1, 0, 0, VERIFY_FUNCTION_PROVED},
      {"a manual safety condition", 0, 1, 0, 0, VERIFY_FUNCTION_UNPROVED},
      {"a manual entailment", 1, 0, 0, 0, VERIFY_FUNCTION_UNPROVED},
      {"an asm obligation", 1, 1, 1, 0, VERIFY_FUNCTION_UNPROVED},
      {"an unsolved derivation", 1, 1, 0, 1, VERIFY_FUNCTION_UNPROVED},
  };
  for (const VerdictRow &row : rows) {
    SCOPED_TRACE(row.name);
    PrintableWitnessSet *set = NewSet();
    // One witness each in two of the lists; the others stay null and must not count against the
    // function.
    set->safety = W(4, row.safety_result);
    set->entail = W(5, row.entail_result);
    set->asm_obligations = row.asm_obligations;
    EXPECT_EQ(VerifyFunctionVerdictOf(set, row.unsolved_derivations), row.verdict);
    PrintableWitnessSetFree(set);
  }
  // A null set means the function has no obligations recorded, which is skipped; an empty set,
  // below, is proved. The two must not be merged.
  EXPECT_EQ(VerifyFunctionVerdictOf(nullptr, 0), VERIFY_FUNCTION_SKIPPED);
  // No obligation at all is proved (nothing is left).
  PrintableWitnessSet *empty = NewSet();
  EXPECT_EQ(VerifyFunctionVerdictOf(empty, 0), VERIFY_FUNCTION_PROVED);
  PrintableWitnessSetFree(empty);
}

// Each kind of obligation on one line, every list in list order.
void PrintSample(FILE *out, void *arg) {
  auto *set = static_cast<PrintableWitnessSet *>(arg);
  // The last argument 0 leaves out the source and target assertions of manual obligations;
  // PrintSampleWithWitnesses passes 1 to show them.
  VerifyPrintFunctionText(out, "f", VerifyFunctionVerdictOf(set, 0), set, 0);
}

void PrintSampleWithWitnesses(FILE *out, void *arg) {
  auto *set = static_cast<PrintableWitnessSet *>(arg);
  VerifyPrintFunctionText(out, "f", VerifyFunctionVerdictOf(set, 0), set, 1);
}

void PrintSkipped(FILE *out, void *) {
  // A skipped function has no set, so the printer must not touch the null pointer and prints the
  // heading line alone.
  VerifyPrintFunctionText(out, "g", VERIFY_FUNCTION_SKIPPED, nullptr, 0);
}

TEST(VerifyDriverTest, TextBlockOfAFunction) {
  PrintableWitnessSet *set = NewSet();
  // Two chained entailments, one proved, give the count 1/2 and two lines in list order. The
  // fields are set in another order than they are printed: the summary starts with safety, the
  // detail lines with entailment.
  set->entail = W(5, 1, W(6, 0));
  set->safety = W(4, 1);
  set->return_check = W(9, 0);
  set->partial_solve = W(7, 1);
  set->which_implies = W(8, 1);
  set->asm_obligations = 0;
  EXPECT_EQ(Capture(PrintSample, set),
            "function f: unproved\n"
            "safety 1/1 entailment 1/2 return_entailment 0/1 partial_solve 1/1 "
            "which_implies 1/1 asm 0\n"
            "proved entailment f.c:5\n"
            "manual entailment f.c:6: Cannot automatically prove an assertion entailment.\n"
            "proved safety f.c:4\n"
            "manual return_entailment f.c:9: Cannot automatically prove that a return path "
            "satisfies the postcondition.\n"
            "proved partial_solve f.c:7\n"
            "proved which_implies f.c:8\n");
  PrintableWitnessSetFree(set);

  PrintableWitnessSet *one = NewSet();
  SourceLocation loc = Loc(3);
  // The source assertion spans two lines, to check that each of them gets the four-space indent
  // and not just the first.
  one->safety = PrintableWitnessNew(&loc, 0, "a\nb", "c", nullptr);
  // Asm obligations appear only as a number in the summary; there is no witness, and so no detail
  // line, for them.
  one->asm_obligations = 2;
  EXPECT_EQ(Capture(PrintSampleWithWitnesses, one),
            "function f: unproved\n"
            "safety 0/1 entailment 0/0 return_entailment 0/0 partial_solve 0/0 "
            "which_implies 0/0 asm 2\n"
            "manual safety f.c:3: Cannot automatically prove a safety condition.\n"
            "  source:\n    a\n    b\n  target:\n    c\n");
  PrintableWitnessSetFree(one);

  EXPECT_EQ(Capture(PrintSkipped, nullptr), "function g: skipped\n");
}

// The RESULT word is the report's status, which is what the JSON shows; a
// verifying run that checked no function says so in both.
TEST(VerifyDriverTest, ResultFollowsTheReportStatus) {
  struct Row {
    const char *name;
    int32_t verifying;     // the report belongs to a run verifying bodies
    int32_t entries;       // function entries linked
    int32_t manual;        // one of them has a manual obligation
    int32_t derivation;    // an unsolved derivation is recorded
    int32_t error;         // an error diagnostic is recorded
    const char *result;
    int32_t exit_status;
  };
  // The rows fix the precedence: an error gives failed whatever else is there, then a manual
  // obligation or an unsolved derivation gives unproved, even with no function entry. Only when
  // neither is present does the number of entries matter, and then just for a verifying run: 0
  // entries is nothing verified, not proved.
  const Row rows[] = {
      {"nothing run", 1, 0, 0, 0, 0, "nothing verified", 3},
      {"all proved", 1, 2, 0, 0, 0, "proved", 0},
      {"a manual obligation", 1, 2, 1, 0, 0, "unproved", 2},
      {"a derivation counts unproved", 1, 1, 0, 1, 0, "unproved", 2},
      {"a derivation with nothing run", 1, 0, 0, 1, 0, "unproved", 2},
      {"an error", 1, 1, 0, 0, 1, "failed", 1},
      {"an error with nothing run", 1, 0, 0, 0, 1, "failed", 1},
      // Reports of programs that verify no body (checks, loaders) keep "proved".
      {"nothing run, not verifying", 0, 0, 0, 0, 0, "proved", 0},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    VerifyReport *report = VerifyReportNew("f.c");
    // Without this mark an empty report counts as proved, as the last row shows.
    if (row.verifying) VerifyReportExpectFunctions(report);
    for (int32_t i = 0; i < row.entries; i++) {
      FunctionVCEntry *entry = FunctionVCEntryNew(i == 0 ? "f" : "g");
      entry->witnesses = NewSet();
      // Only the first entry can be manual: with two entries and manual set, f gets result 0 and g
      // gets 1, so one open obligation is enough to make the whole report unproved. The set is
      // reached through the entry from here on and is not freed separately.
      entry->witnesses->safety = W(4, !(row.manual && i == 0));
      VerifyReportAddFunctionEntry(report, entry);
    }
    if (row.derivation) {
      VerifyReportAddDerivation(report, SpecDerivationNew("f", "weak", "base", 2, 5, 0, nullptr,
                                                          nullptr, nullptr, nullptr));
    }
    if (row.error) {
      VerifyReportAddDiagnostic(report,
                                DiagnosticNew(DIAG_ERROR, DIAG_SYMEXEC, "f.c", 3, 1, "stop"));
    }
    const char *result = VerifyReportStatus(report);
    EXPECT_STREQ(result, row.result);
    EXPECT_EQ(VerifyExitStatusOf(result), row.exit_status);
    // Reads the status back from the JSON, so that the text and JSON outputs cannot drift apart.
    // It has to run before the report is freed.
    EXPECT_STREQ(JsonStatus(report), result);
    VerifyReportFree(report);
  }
}

TEST(VerifyDriverTest, UnsolvedDerivationsAreCountedPerFunction) {
  VerifyReport *report = VerifyReportNew("f.c");
  VerifyReportAddDerivation(report, SpecDerivationNew("f", "weak", "base", 2, 5, 0, nullptr,
                                                      nullptr, nullptr, nullptr));
  VerifyReportAddDerivation(report, SpecDerivationNew("f", "weaker", "base", 2, 5, 0, nullptr,
                                                      nullptr, nullptr, nullptr));
  // The 1 after the two line numbers marks this derivation as solved, where the others have 0; it
  // must neither be counted for g nor printed.
  VerifyReportAddDerivation(report, SpecDerivationNew("g", "weak", "base", 8, 9, 1, nullptr,
                                                      nullptr, nullptr, nullptr));
  // The same derivation twice is one.
  VerifyReportAddDerivation(report, SpecDerivationNew("f", "weak", "base", 2, 5, 0, nullptr,
                                                      nullptr, nullptr, nullptr));
  // Weak and weaker count for f, and the repeated weak adds nothing. A name without derivations
  // gives 0, and a null name counts over all functions: 2 + 0 = 2.
  EXPECT_EQ(VerifyUnsolvedDerivations(report, "f"), 2);
  EXPECT_EQ(VerifyUnsolvedDerivations(report, "g"), 0);
  EXPECT_EQ(VerifyUnsolvedDerivations(report, "h"), 0);
  EXPECT_EQ(VerifyUnsolvedDerivations(report, nullptr), 2);
  char *text = nullptr;
  size_t size = 0;
  FILE *out = open_memstream(&text, &size);
  VerifyPrintDerivationsText(out, report);
  fclose(out);
  EXPECT_STREQ(text,
               "derivation f: weak <= base: manual spec_entailment line 2: Cannot automatically "
               "prove a function spec entailment.\n"
               "derivation f: weaker <= base: manual spec_entailment line 2: Cannot "
               "automatically prove a function spec entailment.\n");
  free(text);
  VerifyReportFree(report);
}

// The user rule files a verdict rests on, in load order on one line; none
// prints nothing.
TEST(VerifyDriverTest, UserStrategyFilesLine) {
  StringList *files = StringListNew();
  // The append returns the list, so its result is assigned back each time.
  files = StringListAppend(strdup("a.strategies"), files);
  files = StringListAppend(strdup("rules/b.strategies"), files);
  StringList *none = StringListNew();
  struct Row {
    const StringList *files;
    const char *text;
  };
  // An empty list and a null pointer both stand for no user files.
  const Row rows[] = {
      {files,
       "user strategy files: a.strategies, rules/b.strategies (their rules are trusted until "
       "their soundness files are checked)\n"},
      {none, ""},
      {nullptr, ""},
  };
  for (const Row &row : rows) {
    char *text = nullptr;
    size_t size = 0;
    FILE *out = open_memstream(&text, &size);
    VerifyPrintUserStrategiesText(out, row.files);
    fclose(out);
    EXPECT_STREQ(text, row.text);
    free(text);
  }
  StringListFree(files);
  StringListFree(none);
}

TEST(VerifyDriverTest, VerdictNames) {
  EXPECT_STREQ(VerifyFunctionVerdictName(VERIFY_FUNCTION_PROVED), "proved");
  EXPECT_STREQ(VerifyFunctionVerdictName(VERIFY_FUNCTION_UNPROVED), "unproved");
  EXPECT_STREQ(VerifyFunctionVerdictName(VERIFY_FUNCTION_SKIPPED), "skipped");
  // The unknown verdict ends the process, so the call runs in a child process, where the exit
  // status and the message on standard error are checked.
  EXPECT_EXIT(VerifyFunctionVerdictName(7), testing::ExitedWithCode(1),
              "VerifyFunctionVerdictName: unknown verdict 7");
}

// The driver's general options beside the seven groups: each spelling sets
// its setting, and the trace stays off unless asked for.
TEST(VerifyDriverTest, GeneralOptionsSetTheirSettings) {
  struct Row {
    std::vector<std::string> args;
    int32_t json;
    int32_t exec_info;
    int32_t list_witnesses;
    int32_t timing;
    const char *report;
    const char *dump;
  };
  // The rows also cover two spellings of one option, a later --no-exec-info undoing an earlier
  // --exec-info, and a value given either as the next argument or after an equals sign.
  const Row rows[] = {
      {{}, 0, 0, 0, 0, nullptr, nullptr},
      {{"--json"}, 1, 0, 0, 0, nullptr, nullptr},
      {{"--Json-output"}, 1, 0, 0, 0, nullptr, nullptr},
      {{"--exec-info"}, 0, 1, 0, 0, nullptr, nullptr},
      {{"--exec-info", "--no-exec-info"}, 0, 0, 0, 0, nullptr, nullptr},
      {{"--list-witnesses", "--timing"}, 0, 0, 1, 1, nullptr, nullptr},
      {{"--auto-vc-report", "r.c", "--smt-unknown-dump=d.smt"}, 0, 0, 0, 0, "r.c", "d.smt"},
  };
  for (const Row &row : rows) {
    std::string shown;
    for (const std::string &a : row.args) shown += a + " ";
    SCOPED_TRACE(shown);
    // The settings are globals, so each row starts by clearing them; otherwise a value set by the
    // row before would pass for this row's.
    JsonOutput = 0;
    ExecInfoOutput = 0;
    VerifyListWitnesses = 0;
    VerifyTiming = 0;
    ParasAutoVCCheckingReportPath = nullptr;
    ParasSmtUnknownDumpPath = nullptr;
    CliOptionTable table;
    CliOptionTableInit(&table);
    VerifyDriverAddOptions(&table);
    // Built like the argv of main: program name first, null pointer last, and the null left out of
    // the count passed to CliParse. The pointers refer to the strings held in rows, which outlive
    // the parse and the checks.
    std::vector<char *> argv = {const_cast<char *>("tool_verify")};
    for (const std::string &a : row.args) argv.push_back(const_cast<char *>(a.c_str()));
    argv.push_back(nullptr);
    CliParse(static_cast<int>(argv.size()) - 1, argv.data(), "d", &table);
    CliOptionTableFree(&table);
    EXPECT_EQ(JsonOutput, row.json);
    EXPECT_EQ(ExecInfoOutput, row.exec_info);
    EXPECT_EQ(VerifyListWitnesses, row.list_witnesses);
    EXPECT_EQ(VerifyTiming, row.timing);
    // EXPECT_STREQ takes two null pointers as equal, so a null in the row checks that the path was
    // left unset.
    EXPECT_STREQ(ParasAutoVCCheckingReportPath, row.report);
    EXPECT_STREQ(ParasSmtUnknownDumpPath, row.dump);
    CliReset();
  }
  // The last row sets both paths; clearing them keeps later tests in the same process from seeing
  // a path of this one, whose strings are gone once rows is destroyed.
  ParasAutoVCCheckingReportPath = nullptr;
  ParasSmtUnknownDumpPath = nullptr;
}

}  // namespace
