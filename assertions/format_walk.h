// The walks that the basic and primary formats share: propositions, atoms,
// their lists and whole assertions. The two formats differ only in a few
// spellings, in the printers of their parts and in how a whole assertion is
// laid out; a FormatSpellings table names those, and one walk prints either
// format. Not for use outside the assertion formats.
#pragma once

#include <cstdint>

#include "SymExec/SymExec/WitnessDef/PrintName.h"
#include "assertions/logic_ref.h"

struct Assertion;
struct ExprVal;
struct ExprValList;
struct FPSpec;
struct FPSpecList;
struct IdList;
struct LocalList;
struct PolyType;
struct PolyTypeList;
struct Prop;
struct PropList;
struct Sep;
struct SepList;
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
  // Whole assertions. With sections, the Props and atoms stand in "PROP[" and
  // "SEP[" sections, shown even when empty, and a formula has a "LOCAL["
  // section after its exists line and an "FP_SPEC[" section; without, the
  // lists are joined by " &&\n" and " *\n", an empty one is left out, and a
  // formula's specifications follow in parentheses, joined by " &&\n". A full
  // form's "FP_SPEC[" section puts full_spec_lead before each specification.
  bool sections;
  const char *full_spec_lead;
  // The quantified ids' names, each followed by a blank; null or "" for none.
  char *(*exist_list)(const IdList *ids, SymbolEnv *env, LocalList *locals,
                      const PrintNameContext *ctx);
  char *(*local_list)(const LocalList *list, SymbolEnv *env, const PrintNameContext *ctx);
  char *(*fp_spec)(const FPSpec *spec, SymbolEnv *env, const PrintNameContext *ctx);
};

// The text between a Prop's parentheses (a new string).
char *FormatPropBody(const Prop *prop, SymbolEnv *env, LocalList *locals,
                     const PrintNameContext *ctx, const FormatSpellings &spell);
// A Prop in parentheses; "NULL" for null (a new string).
char *FormatPropText(const Prop *prop, SymbolEnv *env, LocalList *locals,
                     const PrintNameContext *ctx, const FormatSpellings &spell);
// An atom; "" for null (a new string).
char *FormatSepText(const Sep *sep, SymbolEnv *env, LocalList *locals, const PrintNameContext *ctx,
                    const FormatSpellings &spell);
char *FormatPropListText(const PropList *list, SymbolEnv *env, LocalList *locals,
                         const PrintNameContext *ctx, const FormatSpellings &spell);
char *FormatSepListText(const SepList *list, SymbolEnv *env, LocalList *locals,
                        const PrintNameContext *ctx, const FormatSpellings &spell);
// "FP_SPEC[", each specification between lead and after and the next one
// after between, "]\n"; "" for no specification (a new string).
char *FormatSpecSection(const FPSpecList *list, SymbolEnv *env, const PrintNameContext *ctx,
                        const FormatSpellings &spell, const char *lead, const char *after,
                        const char *between);

// Whole assertions (new strings); the assertion is neither null nor one with
// inline-assembly bindings, which the formats print on their own. The
// formula: branch and specification names outside JSON output, the exists
// line, the parts, "emp" when it shows nothing else.
char *FormatAssertionText(Assertion *assertion, SymbolEnv *env, const PrintNameContext *ctx,
                          const FormatSpellings &spell);
// The Props and the atoms, joined by " &&\n" when there are both.
char *FormatAssertionBodyText(Assertion *assertion, SymbolEnv *env, const PrintNameContext *ctx,
                              const FormatSpellings &spell);
// The existentials, the Props, the locals, the atoms and the specifications
// as they are stored.
char *FormatAssertionFullText(Assertion *assertion, SymbolEnv *env, const PrintNameContext *ctx,
                              const FormatSpellings &spell);
