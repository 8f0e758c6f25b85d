// Text forms of Nimbratypes for messages, traces and debugging.
//
// A type is written as a C-like declaration with the system's fixed-width
// words ("int", "uint64", "I8", ...): the declarator text grows from the
// inside out around the given declarator, as in a C declaration. Records and
// enums are shown by name when the resolve flag is set and an environment
// knows them, by id when the flag is clear. Every string returned is the
// caller's.
#pragma once

#include <cstdint>
#include <cstdio>

struct Nimbratype;
struct NimbratypeList;
struct SymbolEnv;

// declarator may be null (counts as ""), env may be null.
char *NimbratypeBaseToString(const Nimbratype *type, const char *declarator, SymbolEnv *env,
                             int32_t resolve);
// Empty declarator, resolve flag set.
char *NimbratypeToString(const Nimbratype *type, SymbolEnv *env);
void NimbratypePrint(const Nimbratype *type, SymbolEnv *env, FILE *out);
void NimbratypePrintStdout(const Nimbratype *type, SymbolEnv *env);
// Without environment and with the resolve flag clear: records by id.
void NimbratypePrintIds(const Nimbratype *type, FILE *out);
void NimbratypePrintIdsStdout(const Nimbratype *type);

// The elements separated by ", "; an empty or missing list writes nothing.
void NimbratypeListPrint(const NimbratypeList *list, SymbolEnv *env, FILE *out);
void NimbratypeListPrintStdout(const NimbratypeList *list, SymbolEnv *env);
void NimbratypeListPrintIds(const NimbratypeList *list, FILE *out);
void NimbratypeListPrintIdsStdout(const NimbratypeList *list);
