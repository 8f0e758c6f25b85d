// Pieces of the Coq goal, proof and check files: module helpers, the
// closing module type VC_Correct, the goal-check file and the fixed import
// block of the library interface.
//
// Strategy soundness imports need the loaded strategy-file list; until it is
// available, generating them stops with "<name> is not available yet".
#pragma once

#include <cstdint>
#include <cstdio>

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
// Header of the automatic (manual 0) or manual (manual 1) proof file.
void CoqPrintProofHeader(SymbolEnv *env, FILE *out, int32_t manual);
