// Lean text of terms (ExprVal) and pure propositions (Prop).
//
// Every writer takes a PrintNameContext for the names of variables and of
// the quantifier binders in force, and an output stream that may be null for
// a dry run (same lookups and fatal checks, nothing written). Integer terms
// are Lean Int values; C arithmetic is already explicit in the terms, so the
// operators map one to one onto library functions. An indexed list needs the
// default-value name of its element type prepared in the context's map
// beforehand (PrintNameMapPrepareDefaultValueName).
#pragma once

#include <cstdint>
#include <cstdio>

#include "assertions/logic_ref.h"

struct ExprVal;
struct PolyTypeList;
struct PrintNameContext;
struct Prop;
struct StoreCType;
struct SymbolEnv;

void LeanPrintExprVal(const ExprVal *expr, SymbolEnv *env, FILE *file, const PrintNameContext *ctx);
// The text of an EXPR_VAL_BINOP operator; other codes write nothing.
void LeanBinOpText(int32_t op, FILE *file);
void LeanPrintStoreSizeof(const StoreCType *type, SymbolEnv *env, FILE *file);
// The inside of "&(...)" for an EXPR_VAL_FIELD_ADDR.
void LeanPrintFieldAddr(const ExprVal *expr, SymbolEnv *env, FILE *file,
                        const PrintNameContext *ctx);
// New string: ofString of the text, or the list of its byte values when a
// byte is not printable ASCII or is a double quote or a backslash.
char *LeanStringLiteral(const char *text);
// The head of an application or predicate, with explicit type arguments
// ("(@f T)") where Lean cannot infer them.
void LeanPrintAppHead(LogicVarRef ref, const PolyTypeList *type_args, SymbolEnv *env, FILE *file,
                      const PrintNameContext *ctx);
void LeanPrintProp(const Prop *prop, SymbolEnv *env, FILE *file, const PrintNameContext *ctx);
// The text of a PROP_KIND_COMPARE operator; other codes write nothing.
void LeanCompareOpText(int32_t op, FILE *file);
