// The proposition and atom walks that the basic and primary formats share.
// The two formats differ only in a few spellings and in the printers of
// their parts; a FormatSpellings table names those, and one walk prints
// either format. Not for use outside the assertion formats.
#pragma once

#include <cstdint>

#include "SymExec/SymExec/WitnessDef/PrintName.h"
#include "assertions/logic_ref.h"

struct ExprVal;
struct ExprValList;
struct LocalList;
struct PolyType;
struct PolyTypeList;
struct Prop;
struct Sep;
struct StrBuf;
struct SymbolEnv;

struct FormatSpellings {
  const char *prop_name;  // the proposition printer, named by the unknown-tag fatal
  const char *sep_name;   // the atom printer, likewise
  // Operator spellings; null for an unknown operator.
  const char *(*unary)(int32_t op);
  const char *(*binary)(int32_t op);
  const char *(*compare)(int32_t op);
  // A pointer test: before its term with a blank ("op t"), or after it with
  // its own leading blank ("t op", " ?" for an unknown operator).
  const char *(*ptr)(int32_t op);
  bool ptr_first;
  // Memory atoms: "<data_at>a<comma>T<comma>v<close>", "<undef_data_at>a<comma>T<close>".
  const char *data_at;
  const char *undef_data_at;
  const char *comma;
  const char *close;
  // The printers of the parts.
  char *(*term)(const ExprVal *expr, SymbolEnv *env, LocalList *locals,
                const PrintNameContext *ctx);
  char *(*type)(const PolyType *type, SymbolEnv *env, const PrintNameContext *ctx);
  char *(*prop)(const Prop *prop, SymbolEnv *env, LocalList *locals, const PrintNameContext *ctx);
  char *(*app_args)(const PolyTypeList *type_args, const ExprValList *args, SymbolEnv *env,
                    LocalList *locals, const PrintNameContext *ctx);
  // The head of a predicate proposition and the text of a predicate atom.
  void (*pred_head)(StrBuf *buf, LogicVarRef ref, SymbolEnv *env, const PrintNameContext *ctx);
  char *(*pred_atom)(LogicVarRef ref, const PolyTypeList *type_args, const ExprValList *args,
                     SymbolEnv *env, LocalList *locals, const PrintNameContext *ctx);
};

// The text between a Prop's parentheses (a new string).
char *FormatPropBody(const Prop *prop, SymbolEnv *env, LocalList *locals,
                     const PrintNameContext *ctx, const FormatSpellings &spell);
// An atom; "" for null (a new string).
char *FormatSepText(const Sep *sep, SymbolEnv *env, LocalList *locals, const PrintNameContext *ctx,
                    const FormatSpellings &spell);
