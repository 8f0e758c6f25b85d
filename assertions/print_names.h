// What the assertion text formats share: the preparation of print names,
// the lookup of an id's printed name, the plain suffixed names, the operator
// spellings and the address dumps used for debugging.
//
// A format prints in one of two modes. Prepared mode: before the first text
// is produced, everything the printout shows is prepared into one
// PrintNameMap, so one printout never shows two variables under one name
// and names stay stable across it; ids then print through PrintNameOfId.
// Plain mode: no map; names are the base name with the id as suffix.
//
// This preparation is the formats' own: declared binders first (context,
// GIVEN, EX), a pre-state variable n as "n_pre", "v" for a name that is not
// an identifier. The proof printers collect their names differently
// (CollectAssertionPrintNames); both fill the same map type.
#pragma once

#include <cstdint>
#include <cstdio>

#include "SymExec/SymExec/WitnessDef/PrintName.h"

struct Assertion;
struct ExprVal;
struct Prop;
struct Sep;
struct StrBuf;
struct SymbolEnv;

// Non-empty, "_" or a letter first, then "_", letters and digits.
bool IsPrintIdentifier(const char *text);

// ---- Preparation ------------------------------------------------------------

// Names id when it needs a name and has none: not a function, a type
// constant, an Extern constant, a projection or a separation definition.
// A null map does nothing.
void PreparePrintNameForId(int32_t id, PrintNameMap *map, SymbolEnv *env);
void PrepareExprValPrintNames(const ExprVal *expr, PrintNameMap *map, SymbolEnv *env);
// Everything the assertion mentions; null does nothing.
void PrepareAssertionPrintNames(Assertion *assertion, PrintNameMap *map, SymbolEnv *env);
// New string: the printed name of id in prepared mode; fatal when it was not
// prepared. ctx may be null (no map).
char *PrintNameOfId(int32_t id, SymbolEnv *env, const PrintNameContext *ctx);

// ---- Plain names and output -------------------------------------------------

// base (or "v" when it is not an identifier) followed by "_" and the id.
void StrBufAppendSuffixedName(StrBuf *buf, const char *base, int32_t id);
char *SuffixedName(const char *base, int32_t id);  // new string
// Writes text unless null, then frees it.
void PrintTextAndFree(FILE *stream, char *text);

// ---- Operator spellings (constant texts; null outside the table) ------------

const char *ExprUnopSpelling(int32_t op);
const char *ExprBinopSpelling(int32_t op);
const char *PropUnarySpelling(int32_t op);
const char *PropBinarySpellingInner(int32_t op);
const char *PropBinarySpellingBasic(int32_t op);
const char *PropPtrSpelling(int32_t op);  // with its leading blank
const char *PropCompareSpelling(int32_t op);
const char *PropUnaryEnumName(int32_t op);
const char *PropBinaryEnumName(int32_t op);
const char *PropPtrEnumName(int32_t op);
const char *PropCompareEnumName(int32_t op);

// ---- Address dumps ------------------------------------------------------------
// One line per node with its address; a null child gets its line and ends
// that branch.

void DumpExprValNodes(const ExprVal *expr, FILE *stream);
void DumpPropNodes(const Prop *prop, FILE *stream);
void DumpSepNodes(const Sep *sep, FILE *stream);
void DumpAssertionNodes(const Assertion *assertion, FILE *stream);
void DumpAssertionNodesStdout(const Assertion *assertion);
