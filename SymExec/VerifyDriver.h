// The verification run: every function definition of one annotated C file
// run through the executor, each said proved, unproved or skipped, with the
// obligations left for manual proof, in text or as the JSON report.
//
// A run is one process: the strategy library, scope ids, check hooks and the
// report are process-wide. VerifyDriverMain registers the seven option groups
// and the driver's own general options, sets what no option sets, installs
// the check hooks, parses and checks the options, opens the proof files when
// they are asked for, then parses the file with the body pipeline's
// per-function hook (VerifyDriverFunctionDone). Each verified function gets a
// fresh witness set that joins the program list (newest first) and lives to
// the end of the run; at the end the proof files are printed, or else the
// Auto-VC-Checking report's checks run over the program list.
//
// Text output, per function after its run:
//   function NAME: proved|unproved|skipped
//   safety a/t entailment a/t return_entailment a/t partial_solve a/t which_implies a/t asm n
//   proved KIND FILE:LINE
//   manual KIND FILE:LINE: SUMMARY
// then one "derivation" line per written derivation never solved, a line
// "user strategy files: FILE, ... (...)" naming the user rule files loaded,
// when there are any, and last
// "RESULT: proved|unproved|nothing verified" (or "RESULT: failed" after a
// fatal error). The RESULT follows the report's status rule, so text and JSON
// agree.
#pragma once

#include <cstdint>
#include <cstdio>

struct ASTBuilder;
struct CliOptionTable;
struct PrintableWitnessSet;
struct PSTreeNode;
struct StringList;
struct SymbolEnv;
struct VerifiedProgram;
struct VerifyReport;
struct func_info;

enum VerifyExitStatus : int32_t {
  VERIFY_EXIT_PROVED = 0,
  VERIFY_EXIT_FAILED = 1,
  VERIFY_EXIT_UNPROVED = 2,
  VERIFY_EXIT_NOTHING_VERIFIED = 3,
};

enum VerifyFunctionVerdict : int32_t {
  VERIFY_FUNCTION_PROVED = 0,
  VERIFY_FUNCTION_UNPROVED = 1,
  VERIFY_FUNCTION_SKIPPED = 2,
};

// The driver's own switches (general options); 0 at start.
extern int32_t VerifyListWitnesses;  // "--list-witnesses": source and target of each obligation
extern int32_t VerifyTiming;         // "--timing": "time NAME MS" per function on standard error
// "--builtin-soundness-dir": the Coq soundness files of every built-in or
// generated rule text loaded go there.
extern const char *VerifyBuiltinSoundnessDir;
// "--strategy-soundness-dir": strategy soundness generation on, its folder;
// after the run the Coq (Lean mode: Lean) files of every loaded strategy
// file that is not a built-in text are written there.
extern const char *VerifyStrategySoundnessDir;

// The general options of the driver ("--Json-output" and "--json",
// "--input-file-name", "--program-path", "--soundness-proof", "--exec-info",
// "--auto-vc-report", "--smt-unknown-dump", "--list-witnesses", "--timing"),
// then the seven option groups.
void VerifyDriverAddOptions(CliOptionTable *table);

// Proved when every printable obligation is proved, there is no inline-asm
// obligation and no derivation of the function's specifications is left
// unsolved; skipped for a missing set.
int32_t VerifyFunctionVerdictOf(const PrintableWitnessSet *set, int32_t unsolved_derivations);
const char *VerifyFunctionVerdictName(int32_t verdict);
// The written derivations of function (all for null) that are not solved.
int32_t VerifyUnsolvedDerivations(const VerifyReport *report, const char *function);
// The text block of one function (nothing after the first line when skipped).
void VerifyPrintFunctionText(FILE *out, const char *name, int32_t verdict,
                             const PrintableWitnessSet *set, int32_t list_witnesses);
// One line per unsolved derivation of the report.
void VerifyPrintDerivationsText(FILE *out, const VerifyReport *report);
// The line naming the user strategy files (none for an empty or null list):
// a verdict that rests on their rules is only as sound as those rules.
void VerifyPrintUserStrategiesText(FILE *out, const StringList *files);
int32_t VerifyExitStatusOf(const char *result);

// The body pipeline's per-function hook of a run.
void VerifyDriverFunctionDone(func_info *func, ASTBuilder *builder, PSTreeNode *tree,
                              SymbolEnv *env);
// The program list of the run so far, newest first (borrowed).
VerifiedProgram *VerifyDriverProgram();
int32_t VerifyDriverVerifiedCount();

// The whole run over argv, on a thread with a stack of a set size
// (platform/stack.h); returns the exit status (fatal errors end the
// process with status 1 and, in text mode, "RESULT: failed").
int VerifyDriverMain(int argc, char **argv, const char *program, const char *description);

// Frees the program list and puts the driver's state back as at start.
void VerifyDriverReset();
