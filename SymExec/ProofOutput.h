// The open proof-file streams of a verification run, their openers and
// closing, and the drivers that print every proof file of a program.
//
// Every stream is a staged output file (common/staged_output.h), null until
// an opener runs. A proof file that cannot be opened does not stop the run;
// CloseProofOutputFiles prints a warning line for it. The field-definition
// (heap-model) file is never overwritten: an existing one is kept without
// warning, and one this run opened but does not need leaves nothing.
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

void CoqOpenOutputFiles(int32_t backup);
void LeanOpenOutputFiles();
// Under the manual-proof rules: path + ".in" under the template switch; an
// existing file without backup or template gives null.
FILE *OpenManualProofStream(const char *path, int32_t backup);
void CloseProofOutputFiles();

// The heap-model decision of a run: writes the field definitions when needed,
// else drops this run's field-definition stream and file.
void CoqSettleFieldDefinitions(SymbolEnv *env);
void CoqPrintProgramFiles(VerifiedProgram *program, SymbolEnv *env);
void LeanPrintProgramFiles(VerifiedProgram *program, SymbolEnv *env);

// Streams closed without finishing (staging files removed), all null.
void ProofOutputReset();
