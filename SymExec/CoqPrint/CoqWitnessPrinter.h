// The per-function blocks of the Coq goal and proof files: every witness of
// a function as a named condition, a definition in the goal file and a lemma
// in the automatic proof file (checked conditions) or in the manual proof
// file (the others, with split goals that help the user), and the table of
// Coq printers handed to the inline-asm condition printer.
//
// Whether a condition counts as proved follows only the check results the
// print items hold when the block is written. Every name written as a lemma
// is recorded (CoqProofNames.h) and becomes an axiom of VC_Correct; split
// goals are not recorded. Null streams write nothing; names are recorded all
// the same. Conditions are numbered per function and kind, the witness
// visited first being 1 (lists are visited last to first, return witnesses
// first to last).
//
// Every inline-asm evidence record of a set becomes a block of definitions
// (AsmVcPrint.h) named "<function>_asm_u<unit>_call<invocation>_block",
// recorded and left open in the manual file ("Proof. Abort.").
#pragma once

#include <cstdint>
#include <cstdio>

struct Assertion;
struct AssertionList;
struct AsmInvocationEvidence;
struct AsmVcBackend;
struct PrintNameMap;
struct StringList;
struct SymbolEnv;
struct VerifiedProgram;
struct WitnessSet;

// The program's functions (newest first) visited last to first.
void CoqPrintProgramWitnesses(const VerifiedProgram *entries, SymbolEnv *env, FILE *goal,
                              FILE *proof_auto, FILE *proof_manual);
// The banner, the check of the set (sets every item's result), the asm
// evidence and the conditions. The current function name must be set.
void CoqPrintFunctionWitnesses(WitnessSet *set, SymbolEnv *env, FILE *goal, FILE *proof_auto,
                               FILE *proof_manual);
// The conditions of a set whose items carry their check results, kind by
// kind (safety, entailment, return, partial solve, which-implies), each
// kind numbered from 1.
void CoqPrintCheckedWitnesses(WitnessSet *set, SymbolEnv *env, FILE *goal, FILE *proof_auto,
                              FILE *proof_manual);

// Reads the given and simplified pairs; simplified_targets may be null.
void CoqPrintManualGoal(const Assertion *source, const AssertionList *targets,
                        const Assertion *simplified_source,
                        const AssertionList *simplified_targets, int32_t eliminate,
                        int32_t target_exact, const char *name, const PrintNameMap *outer,
                        SymbolEnv *env, FILE *goal, FILE *proof_manual, int32_t no_spatial);
// Changes source and target (copies) in place: strategy solve in the scopes
// (without repeats, then "core" and "local"), atom unification, the Pcancel
// and Tagcancel scopes, unused existentials pruned and, without target
// existentials, the target's propositions cut down to those the source's do
// not prove.
void CoqSimplifyForManualGoal(Assertion *source, Assertion *target, const StringList *scopes,
                              SymbolEnv *env);

// The evidence's block when the goal stream is set: 1 when written (the
// block name recorded, its lemma aborted in the manual file); 0 gives the
// goal file's "program VCs pending (capture temporaries)" note and a
// symexec warning. Reads evidence.
int32_t CoqPrintAsmEvidence(AsmInvocationEvidence *evidence, SymbolEnv *env, FILE *goal,
                            FILE *proof_manual);

void CoqSetCurrentFunctionName(const char *name);  // borrowed
const char *CoqCurrentFunctionName();

extern const AsmVcBackend CoqPrinterCallbacks;
void CoqPrintAssertionCallback(const Assertion *assertion, int exact, const char *open,
                               const char *close, SymbolEnv *env, const PrintNameMap *map,
                               FILE *out);

// The kind counters at 0, no current function.
void CoqWitnessPrinterReset();
