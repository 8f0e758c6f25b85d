// Logic types, terms, propositions and separation atoms as Coq text in the
// notation of the proof library.
//
// Names come from the PrintNameMap of the statement being written (and the
// PrintNameContext of the quantifiers entered); these writers never invent
// one. Every writer accepts a null stream: it then walks and looks up
// exactly as with a stream, and stops with the same errors, writing
// nothing. Failures are fatal errors of kind coq; the messages ending in
// "at <path> <line>" name this printer's source.
#pragma once

#include <cstdint>
#include <cstdio>

#include "assertions/logic_ref.h"

struct ExprVal;
struct PolyType;
struct PolyTypeList;
struct PrintNameContext;
struct PrintNameMap;
struct Prop;
struct Sep;
struct StoreCType;
struct SymbolEnv;

// The source path the located messages of the Coq printers carry.
extern const char *const kCoqPrinterPath;

void CoqPrintVari(int32_t id, SymbolEnv *env, const PrintNameMap *map, FILE *out);
// Borrowed text (static, environment-owned or map-owned).
const char *CoqAtypeName(int32_t id, SymbolEnv *env, const PrintNameMap *map);
// Borrowed: a fixed text or name itself; null gives null.
const char *CoqBuiltinConstName(const char *name);
void CoqPrintPolyType(const PolyType *type, SymbolEnv *env, const PrintNameMap *map, FILE *out);
void CoqPrintPolyTypeList(const PolyTypeList *list, SymbolEnv *env, const PrintNameMap *map,
                          FILE *out);
void CoqPrintExprVal(const ExprVal *expr, SymbolEnv *env, FILE *out, const PrintNameContext *ctx);
void CoqPrintProp(const Prop *prop, SymbolEnv *env, FILE *out, const PrintNameContext *ctx);
void CoqPrintSep(const Sep *sep, SymbolEnv *env, const PrintNameMap *map, FILE *out);
void CoqPrintAppHead(LogicVarRef ref, const PolyTypeList *type_args, SymbolEnv *env, FILE *out,
                     const PrintNameContext *ctx);
void CoqPrintVarRef(LogicVarRef ref, SymbolEnv *env, FILE *out, const PrintNameContext *ctx);
// The field address without the outer "&(".
void CoqPrintFieldAddress(const ExprVal *expr, SymbolEnv *env, FILE *out,
                          const PrintNameContext *ctx);
void CoqPrintSizeof(const StoreCType *type, SymbolEnv *env, FILE *out);
void CoqPrintUnOp(int32_t op, FILE *out);
void CoqPrintBinOp(int32_t op, FILE *out);
void CoqPrintCompareOp(int32_t op, FILE *out);
void CoqPrintExprValWithNames(const ExprVal *expr, SymbolEnv *env, const PrintNameMap *map,
                              FILE *out);
void CoqPrintPropWithNames(const Prop *prop, SymbolEnv *env, const PrintNameMap *map, FILE *out);

// The number of nodes of a list linked through next; null gives 0.
template <typename Node>
int32_t CoqListLength(const Node *first) {
  int32_t n = 0;
  for (; first != nullptr; first = first->next) n++;
  return n;
}
