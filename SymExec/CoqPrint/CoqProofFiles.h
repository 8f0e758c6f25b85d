// Pieces of the Coq goal, proof and check files: headers with their imports,
// the inline-asm layout check, module helpers, the closing module type
// VC_Correct, the goal-check file, the fixed import blocks of the library
// interface, and the order in which a program's files are written.
//
// Under strategy soundness generation every loaded strategy file (built-in
// texts excepted) is imported by the goal file, included in VC_Correct and
// in the check module. The goal header releases the -slp folder map.
#pragma once

#include <cstdint>
#include <cstdio>

struct VerifiedProgram;
struct SymbolEnv;

// New string: the part after the last '/' without a final ".v".
char *CoqModuleNameOfPath(const char *path);
void CoqPrintModuleTypeOpen(FILE *out, const char *name);
// "Module %s.\n" or, with a module type, "Module %s : %s.\n"; then "\n".
void CoqPrintModuleOpen(FILE *out, const char *name, const char *module_type);
void CoqPrintModuleEnd(FILE *out, const char *name);
void CoqPrintImplicationDefinition(const char *name, const char *premise, const char *conclusion,
                                   FILE *out);
// Every recorded proof name as an axiom, in recording order.
void CoqPrintVCCorrectModuleType(FILE *out);
void CoqPrintCheckFile(FILE *out, int32_t has_inline_asm);
void CoqPrintLibraryImports(FILE *out);
// The Extern Coq items a proof file repeats: only those that import, open a
// scope or change a setting. A proof file sees the goal file's definitions
// through its import, and the check module includes every proof file, so
// an item that defines a name stays in the goal file alone (written in each
// proof file it would be defined twice in the check module).
int32_t CoqExternItemDefinesNothing(const char *text);
void CoqPrintExternImportItems(SymbolEnv *env, FILE *out);
// Header of the automatic (manual 0) or manual (manual 1) proof file.
void CoqPrintProofHeader(SymbolEnv *env, FILE *out, int32_t manual);
void CoqPrintGoalHeader(SymbolEnv *env, FILE *out);
void CoqPrintVCPreludeImports(FILE *out);
int32_t CoqEnvHasAsmUnits(SymbolEnv *env);
// Only for programs with inline-asm units: the layout example and a comment
// per unit without a recorded invocation.
void CoqPrintAsmLayoutCheck(const VerifiedProgram *entries, SymbolEnv *env, FILE *out);
// Everything after the heap-model decision, in order: goal header, layout
// check, specification modules, proof headers, function blocks,
// specification derivations, VC_Correct and the check file. The proof-name
// list must be started.
void CoqPrintProgramProofFiles(const VerifiedProgram *entries, SymbolEnv *env, FILE *goal,
                               FILE *proof_auto, FILE *proof_manual, FILE *check);
