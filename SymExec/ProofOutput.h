// The open proof-file streams of a verification run, their openers and
// closing, and the drivers that print every proof file of a program.
//
// Every stream is a staged output file (common/staged_output.h), null until
// an opener runs. A proof file that cannot be opened, or a manual proof file
// that already exists, does not stop the run; CloseProofOutputFiles gives a
// warning for it (ProofOutputWarning). The field-definition (heap-model)
// file is overwritten only under the backup switch, with a backup: an
// existing one is otherwise kept, with a warning when it differs from what
// this run would write, and nothing is left of one this run does not need.
#pragma once

#include <cstdint>
#include <cstdio>

struct SymbolEnv;
struct VerifiedProgram;  // the executor's program; opaque here

extern FILE *ProofGoalStream;
extern FILE *ProofGoalCheckStream;
extern FILE *ProofAutoStream;
extern FILE *ProofManualStream;
extern FILE *ProofFieldDefStream;
extern FILE *ProofProgramStream;
extern FILE *ProofSoundnessStream;

// With on, every strategy file loaded afterwards (user rules or a snapshot),
// whose soundness files the run writes, must have a stem that is a Coq
// identifier and a rule-name base no earlier one has: otherwise the run
// stops with a message naming the file (both files for a clash), before
// anything is written. Off removes the check. A non-null coq_folder is where
// the user files' Coq trios go: when it is the folder a shipped or generated
// text's trio went to (RequireBuiltinSoundnessName), a user file whose
// rule-name base is that text's stops the run too, naming both.
void RequireStrategySoundnessNames(bool on, const char *coq_folder);
// Told, before it is written, the Coq soundness trio of a shipped or
// generated text (its name and folder); stops the run when a user file
// loaded earlier would replace it (see above). Does nothing while the names
// are not checked.
void RequireBuiltinSoundnessName(const char *name, const char *folder);
// Stops with a message naming --input-file-name when the name of a Coq file
// of the set is not an identifier (coqc takes it for the module name).
void CoqOpenOutputFiles(int32_t backup);
// The manual file is kept as on the Coq side, under the backup switch of the
// settings (there is no template form).
void LeanOpenOutputFiles();
// Under the manual-proof rules: path + ".in" under the template switch; an
// existing file without backup or template gives null.
FILE *OpenManualProofStream(const char *path, int32_t backup);
// The Lean rules: an existing file without backup gives null.
FILE *LeanOpenManualProofStream(const char *path, int32_t backup);
// A proof file that was not written or not updated: "Warning: TEXT" on
// standard output, or, in JSON output, a warning of kind coq on path in the
// report, so that standard output holds the report alone.
void ProofOutputWarning(const char *path, const char *text);
void CloseProofOutputFiles();

// The heap-model decision of a run: writes the field definitions when needed,
// else drops this run's field-definition stream and file.
void CoqSettleFieldDefinitions(SymbolEnv *env);
void CoqPrintProgramFiles(VerifiedProgram *program, SymbolEnv *env);
void LeanPrintProgramFiles(VerifiedProgram *program, SymbolEnv *env);

// Streams closed without finishing (staging files removed), all null.
void ProofOutputReset();
