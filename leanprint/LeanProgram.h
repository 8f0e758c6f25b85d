// The Lean goal, proof and check files of a verified program.
//
// The goal file holds one `noncomputable def` per verification condition
// (each name defined once), the record definitions, the specification
// derivations and a closing `structure VC_Correct` with one field per
// condition to prove; the automatic and the manual proof files hold one
// `theorem proof_of_N` per condition, with `sorry` as the proof (the files
// show the structure of the obligations, never that they hold); the manual
// file also holds the split goals as `example`s; the check file assembles
// the theorems into a value of VC_Correct.
//
// Where a condition goes follows only the check results stored in the
// witnesses: an item whose check did not succeed goes to the manual file.
// Every inline-asm evidence record becomes the block
// "<function>_asm_u<unit>_call<invocation>_block" (AsmVcPrint.h), listed for
// the manual file; a record it cannot write leaves a "pending" comment.
//
// Every stream may be null: the text of that file is skipped, the name lists
// are built all the same. Failures end the run (FatalSymexecError).
#pragma once

#include <cstdint>
#include <cstdio>

struct Assertion;
struct AssertionList;
struct EntailmentContext;
struct EntailWit;
struct ExprVal;
struct PartialSolveWit;
struct PrintNameMap;
struct Prop;
struct ReturnCheckWit;
struct SafetyCheckerWit;
struct StringList;
struct SymbolEnv;
struct VerifiedProgram;
struct WhichImpliesWit;
struct WitnessSet;

struct LeanPrinter {
  StringList *goal_names;    // every definition of the goal file so far
  StringList *auto_names;    // proofs of the automatic file
  StringList *manual_names;  // proofs of the manual file
  StringList *split_names;   // split goals, examples of the manual file
  FILE *goal;                // may be null
  SymbolEnv *env;
};

void LeanPrinterInit(LeanPrinter *printer, FILE *goal, SymbolEnv *env);
void LeanPrinterFree(LeanPrinter *printer);  // the lists; the stream stays open
// Appends name (copied) unless the list already holds it; 1 when appended.
int32_t LeanNameListAdd(StringList *list, const char *name);
bool LeanNameListHas(const StringList *list, const char *name);

// ---- The whole program ---------------------------------------------------------

// The four files: header, records, every function's conditions (each set is
// checked first), the specification derivations, VC_Correct; then the
// automatic, manual and check files.
void LeanPrintProgram(VerifiedProgram *program, SymbolEnv *env, FILE *goal, FILE *check,
                      FILE *auto_file, FILE *manual);

// The pieces of LeanPrintProgram, in its order.
void LeanPrintGoalHeader(VerifiedProgram *program, SymbolEnv *env, FILE *goal);
// Every struct and then every union of the environment, in declaration order.
void LeanPrintEnvRecordDefs(SymbolEnv *env, FILE *goal);
// Functions from the last node to the first: WitnessSetCheck, then
// LeanPrintFunctionWitnesses.
void LeanPrintFunctionVCs(VerifiedProgram *program, SymbolEnv *env, LeanPrinter *printer);
// The conditions of one function whose set is already checked.
void LeanPrintFunctionWitnesses(const char *function, WitnessSet *set, LeanPrinter *printer);
void LeanPrintSpecDerivations(LeanPrinter *printer);
// The end of the goal file, then the automatic, manual and check files.
void LeanPrintGoalEnd(LeanPrinter *printer);
void LeanPrintAutoFile(LeanPrinter *printer, FILE *file);
void LeanPrintManualFile(LeanPrinter *printer, FILE *file);
void LeanPrintCheckFile(LeanPrinter *printer, FILE *file);

// New strings: the module names of the goal, automatic and manual files and
// the check namespace, under the Lean logic path when it is set.
char *LeanGoalModuleName();
char *LeanAutoModuleName();
char *LeanManualModuleName();
char *LeanCheckNamespace();

// ---- One witness list of one function --------------------------------------------

void LeanPrintSafetyWits(const char *function, SafetyCheckerWit *list, LeanPrinter *printer);
void LeanPrintEntailWits(const char *function, EntailWit *list, LeanPrinter *printer);
void LeanPrintReturnWits(const char *function, ReturnCheckWit *list, LeanPrinter *printer);
void LeanPrintPartialSolveWits(const char *function, PartialSolveWit *list,
                               LeanPrinter *printer);
void LeanPrintWhichImpliesWits(const char *function, WhichImpliesWit *list,
                               LeanPrinter *printer);

// ---- One condition -------------------------------------------------------------

// Defines name once (the entailment of source against targets) and lists it
// for the automatic file. map names the variables (the item's map).
void LeanPrintVCSimple(LeanPrinter *printer, const char *name, const Assertion *source,
                       const AssertionList *targets, int32_t eliminate, int32_t exact,
                       PrintNameMap *map);
// Defines name once, with the simplified pair as an alternative when it has
// one target, and its split goals; lists it for the manual file. no_split
// leaves out the spatial split goal.
void LeanPrintVCSplit(LeanPrinter *printer, const Assertion *source, const AssertionList *targets,
                      const Assertion *simple_source, const AssertionList *simple_targets,
                      int32_t eliminate, int32_t exact, const char *name, PrintNameMap *map,
                      int32_t no_split);
// A split goal whose target is the one Prop prop (a copy is taken).
void LeanPrintSplitPropGoal(const Assertion *source, const Prop *prop, PrintNameMap *map,
                            SymbolEnv *env, FILE *file);
// Changes source and targets in place (targets holds one assertion): the
// strategy solve in the witness's scopes (may be null) plus "core" and
// "local", unification when the target keeps cells or existentials, the
// cancellations, and the target's Props reduced to those not proved.
void LeanSimplifyEntailment(Assertion *source, AssertionList *targets, const StringList *scopes,
                            SymbolEnv *env);

// ---- Callbacks of the inline-asm condition printer --------------------------------

void LeanAsmExprPrinter(const ExprVal *expr, SymbolEnv *env, PrintNameMap *map, FILE *file);
void LeanAsmContextPrinter(EntailmentContext *ctx, SymbolEnv *env, PrintNameMap *map, FILE *file);
