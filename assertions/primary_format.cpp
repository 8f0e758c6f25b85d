/*
 * Renders terms, types, local bindings and specifications as heap text in the block layout, and
 * prints them to a stream. Terms, names and argument lists come from the basic format's producers,
 * and types and function specifications from the inner format's; the local block and the predicate
 * atoms are put together here. The pieces meet in kPrimarySpellings, a table of strings and
 * callbacks that the shared formatter and the entry points included at the end work from. Text
 * producers pass on the caller's name context, while the specification entry points make a plain
 * one of their own. Callers free the strings they receive.
 */
#include "assertions/primary_format.h"

#include <cstdlib>

#include "SymExec/SymExec/LocalList.h"
#include "assertions/assertion.h"
#include "assertions/basic_format.h"
#include "assertions/binder.h"
#include "assertions/expr_val.h"
#include "assertions/format_support.h"
#include "assertions/format_walk.h"
#include "assertions/func_spec.h"
#include "assertions/inner_format.h"
#include "assertions/poly_type.h"
#include "assertions/print_names.h"
#include "assertions/prop.h"
#include "common/diag.h"
#include "common/list.h"
#include "common/memory.h"
#include "semantics/env.h"
#include "semantics/nimbratype.h"

namespace {

// Hands back its argument itself when there is one, otherwise a new empty string, so the result
// can be appended or freed without a null check.
char *EmptyWhenNull(char *text) { return text != nullptr ? text : xstrdup(""); }

// Handler for a predicate head whose id names nothing. The hint is recorded before the fatal error
// because nothing after that call runs.
[[noreturn]] void LogicVarNotFound(int32_t id) {
  AddErrorHint("ident %d : not find in env.\n", id);
  FatalSymexecError("Printing logic var failed.\n");
}

// The head of an atom or specification, then a blank and the arguments.
char *PredAtomText(LogicVarRef ref, const PolyTypeList *type_args, const ExprValList *args,
                   SymbolEnv *env, LocalList *locals, const PrintNameContext *ctx) {
  int32_t id = static_cast<int32_t>(LogicVarRefId(&ref));
  char *head = SymbolNameTextPrimary(id, env, ctx);
  // A null name stops here, before the buffer exists, so the appends below have a head to work
  // with.
  if (head == nullptr) FatalSymexecError("Printing Error : separation %d not found.  ", id);
  StrBuf buf = StrBufNew();
  StrBufAppendOwned(&buf, head);
  // The blank is added whether or not arguments follow: head "P" with argument text "(x)" gives "P
  // (x)", and with both lists empty it gives "P " with the blank at the end.
  StrBufAppendChar(&buf, ' ');
  StrBufAppendOwned(&buf, AppArgsTextPrimary(type_args, args, env, locals, ctx));
  return StrBufDetach(&buf);
}

}  // namespace

// ---- Text producers: what the basic format already says -------------------------

char *ExprValTextPrimary(const ExprVal *expr, SymbolEnv *env, LocalList *locals,
                         const PrintNameContext *ctx) {
  return ExprValTextBasic(expr, env, locals, ctx);
}

char *LogicVarTextPrimary(int32_t id, SymbolEnv *env, LocalList *locals,
                          const PrintNameContext *ctx) {
  return LogicVarTextBasic(id, env, locals, ctx);
}

char *LocalAddressTextPrimary(LocalList *locals, SymbolEnv *env, int32_t id) {
  return LocalAddressTextBasic(locals, env, id);
}

char *SymbolNameTextPrimary(int32_t id, SymbolEnv *env, const PrintNameContext *ctx) {
  return SymbolNameTextBasic(id, env, ctx);
}

char *AppArgsTextPrimary(const PolyTypeList *type_args, const ExprValList *args, SymbolEnv *env,
                         LocalList *locals, const PrintNameContext *ctx) {
  // The basic producer may answer null; PredAtomText and the shared formatter get an empty string
  // instead.
  return EmptyWhenNull(AppArgsTextBasic(type_args, args, env, locals, ctx));
}

// ---- Text producers ---------------------------------------------------------------

char *PolyTypeTextPrimary(const PolyType *type, SymbolEnv *env, const PrintNameContext *ctx) {
  // Null is passed on before the switch, which would otherwise read the tag through a null
  // pointer.
  if (type == nullptr) return PolyTypeTextInner(type, env, ctx);
  // The switch has no default, so a tag outside the three enumerators drops through to the empty
  // string rather than ending the process.
  switch (static_cast<PolyTypeTag>(type->tag)) {
    case POLY_TYPE_ARROW:
    case POLY_TYPE_APP:
    case POLY_TYPE_REF:
      return PolyTypeTextInner(type, env, ctx);
  }
  // This format prints nothing for a tag it does not know.
  return xstrdup("");
}

namespace {

// Gives FormatAppendPredHead the signature the table's pred_head slot needs, with LogicVarNotFound
// fixed as the failure handler.
void PrimaryPredHead(StrBuf *buf, LogicVarRef ref, SymbolEnv *env, const PrintNameContext *ctx) {
  FormatAppendPredHead(buf, ref, env, ctx, LogicVarNotFound);
}

// C++ requires designated initialisers in the order the fields are declared, so a new entry must
// go where FormatSpellings has it.
const FormatSpellings kPrimarySpellings = {
    .prop_name = "PropTextPrimary", .sep_name = "SepTextPrimary",
    .unary = PropUnaryEnumName, .binary = PropBinaryEnumName,
    .compare = PropCompareEnumName, .ptr = PropPtrEnumName, .ptr_first = true,
    .data_at = "data_at(", .undef_data_at = "undef_data_at(", .comma = ", ", .close = ")",
    .term = ExprValTextPrimary, .type = PolyTypeTextPrimary, .prop = PropTextPrimary,
    .app_args = AppArgsTextPrimary, .pred_head = PrimaryPredHead, .pred_atom = PredAtomText,
    // Sections; the full form's specifications each on a line of its own.
    .sections = true, .full_spec_lead = "\n", .exist_list = ExistListTextPrimary,
    .local_list = LocalListTextPrimary, .fp_spec = FPSpecTextPrimary,
};

}  // namespace

char *IdListTextPrimary(const IdList *ids, SymbolEnv *env, const PrintNameContext *ctx) {
  return EmptyWhenNull(IdListTextBasic(ids, env, ctx));
}

char *ExistListTextPrimary(const IdList *ids, SymbolEnv *env, LocalList *locals,
                           const PrintNameContext *ctx) {
  return EmptyWhenNull(ExistListTextBasic(ids, env, locals, ctx));
}

char *LocalEntryTextPrimary(const LocalListEntry *entry, SymbolEnv *env,
                            const PrintNameContext *ctx) {
  if (entry == nullptr) return xstrdup("");
  // Only plain bindings are spelled here; the other kinds go to the inner printer whole, before id
  // and value are read as those of a plain binding.
  if (entry->kind != T_LOCAL_PLAIN) return LocalEntryTextInner(entry, env, ctx);
  const ProgVar *var = EnvFindProgVarById(entry->id, env);
  char *value = ExprValTextPrimary(entry->value, env, nullptr, ctx);
  // A variable that is missing or has no name prints as "?", so variable x with value text "v"
  // reads "(&x == v)" and an unknown one "(&? == v)". xformat copies the value text, which is why
  // it is freed afterwards.
  char *text =
      xformat("(&%s == %s)", var != nullptr && var->name != nullptr ? var->name : "?", value);
  free(value);
  return text;
}

char *LocalListTextPrimary(const LocalList *list, SymbolEnv *env, const PrintNameContext *ctx) {
  // A missing list and one without entries print alike, as a closed block on one line.
  if (list == nullptr || list->head == nullptr) return xstrdup("LOCAL[]\n");
  StrBuf buf = StrBufNew();
  StrBufAppend(&buf, "LOCAL[");
  // The values come first on the opening line, then the bindings one to a line. Values "a" and "b"
  // of x and y give "LOCAL[a b,", then "  (&x == a) &&", "  (&y == b)" and "]". Each value is
  // therefore rendered twice.
  StrBufAppendOwned(&buf, FormatJoined(list->head, " ", [&](const LocalListEntry *e) {
    return ExprValTextPrimary(e->value, env, nullptr, ctx);
  }));
  StrBufAppend(&buf, ",\n");
  for (const LocalListEntry *e = list->head; e != nullptr; e = e->next) {
    StrBufAppend(&buf, "  ");
    StrBufAppendOwned(&buf, LocalEntryTextPrimary(e, env, ctx));
    // The connective goes only between entries, so the last line before the bracket carries none.
    if (e->next != nullptr) StrBufAppend(&buf, " &&");
    StrBufAppendChar(&buf, '\n');
  }
  StrBufAppend(&buf, "]\n");
  return StrBufDetach(&buf);
}

char *FPSpecTextPrimary(const FPSpec *spec, SymbolEnv *env, const PrintNameContext *ctx) {
  if (spec == nullptr) return xstrdup("");
  switch (static_cast<FPSpecKind>(spec->kind)) {
    case FP_SPEC_PRED:
      // A specification has no local list at hand, so null is passed for locals. The text has the
      // same shape as a predicate atom in the separation part.
      return PredAtomText(spec->pred.ref, spec->pred.type_args, spec->pred.args, env, nullptr, ctx);
    case FP_SPEC_FUNC:
      // The inner printer renders it in annotation syntax, as every format does.
      return FPSpecTextInner(spec, env, ctx);
  }
  // Reached only when kind matches no enumerator, since both cases return.
  FatalInternalError("FPSpecTextPrimary: unknown specification kind %u", spec->kind);
}

char *FPSpecNlTextPrimary(const FPSpec *spec, SymbolEnv *env, const PrintNameContext *ctx) {
  char *text = FPSpecTextPrimary(spec, env, ctx);
  // The newline leads the text, so a null specification still yields "\n".
  char *nl = xformat("\n%s", text);
  free(text);
  return nl;
}

char *FPSpecListTextPrimary(const FPSpecList *list, SymbolEnv *env, const PrintNameContext *ctx) {
  // The last three strings go before each text, after each text and between texts. Two
  // specifications "a" and "b" give "FP_SPEC[a", then "  b]"; the stream version below passes
  // "\n", "\n" and "" and puts each on lines of its own.
  return FormatSpecSection(list, env, ctx, kPrimarySpellings, "", "", "\n  ");
}

// ---- Entry points -------------------------------------------------------------------

char *SymbolNameToStrPrimary(int32_t id, SymbolEnv *env) {
  // The context lives on this stack frame and is only lent to the producer for the call.
  PrintNameContext ctx = FormatPlainContext();
  char *name = SymbolNameTextPrimary(id, env, &ctx);
  if (name == nullptr) FatalSymexecError("Printing Error : predicate %d not found. ", id);
  return name;
}

void FPrintFPSpecNlPrimary(FILE *stream, const FPSpec *spec, SymbolEnv *env) {
  PrintNameContext ctx = FormatPlainContext();
  PrintTextAndFree(stream, FPSpecNlTextPrimary(spec, env, &ctx));
}
void PrintFPSpecNlPrimary(const FPSpec *spec, SymbolEnv *env) {
  FPrintFPSpecNlPrimary(stdout, spec, env);
}
void FPrintFPSpecListNlPrimary(FILE *stream, const FPSpecList *list, SymbolEnv *env) {
  PrintNameContext ctx = FormatPlainContext();
  PrintTextAndFree(stream, FormatSpecSection(list, env, &ctx, kPrimarySpellings, "\n", "\n", ""));
}

void FPrintFuncSpecPrimary(FILE *stream, const FuncSpec *spec, SymbolEnv *env) {
  // The shared formatter keeps the layout, and the two callbacks supply this format's text for
  // assertion lists and for the return value.
  FormatFuncSpec(
      stream, spec, env, [&](AssertionList *list) { return AssertionListToStrPrimary(list, env); },
      [&](const ExprVal *ret) { return ExprValToStrPrimary(ret, env); });
}
void PrintFuncSpecPrimary(const FuncSpec *spec, SymbolEnv *env) {
  FPrintFuncSpecPrimary(stdout, spec, env);
}

void FPrintAsrtTuplePrimary(FILE *stream, const AsrtTuple *tuple, SymbolEnv *env) {
  FormatAsrtTuple(stream, tuple,
                  [&](AssertionList *list) { return AssertionListToStrPrimary(list, env); });
}
void PrintAsrtTuplePrimary(const AsrtTuple *tuple, SymbolEnv *env) {
  FPrintAsrtTuplePrimary(stdout, tuple, env);
}

// The three macros must be defined before the include, which builds the remaining entry points
// from them. It has to stand in this source after kPrimarySpellings, because the table is in an
// unnamed namespace and cannot be seen from elsewhere.
#define ORVO_FORMAT_SUFFIX Primary
#define ORVO_FORMAT_NAME "primary"
#define ORVO_FORMAT_SPELLINGS kPrimarySpellings
#include "assertions/format_entry_defs.h"
