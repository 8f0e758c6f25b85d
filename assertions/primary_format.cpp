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

// "NAME[]\n" for an empty block; otherwise "NAME[\n", one item a line after
// two blanks, sep after every item but the last, and "]\n".
template <typename Node, typename Text>
char *BlockText(const char *name, const Node *head, const char *sep, Text &&text) {
  StrBuf buf = StrBufNew();
  StrBufAppendF(&buf, "%s[", name);
  if (head != nullptr) StrBufAppendChar(&buf, '\n');
  for (const Node *n = head; n != nullptr; n = n->next) {
    StrBufAppend(&buf, "  ");
    StrBufAppendOwned(&buf, text(n));
    if (n->next != nullptr) StrBufAppend(&buf, sep);
    StrBufAppendChar(&buf, '\n');
  }
  StrBufAppend(&buf, "]\n");
  return StrBufDetach(&buf);
}

char *EmptyWhenNull(char *text) { return text != nullptr ? text : xstrdup(""); }

[[noreturn]] void LogicVarNotFound(int32_t id) {
  AddErrorHint("ident %d : not find in env.\n", id);
  FatalSymexecError("Printing logic var failed.\n");
}

// The head of an atom or specification, then a blank and the arguments.
char *PredAtomText(LogicVarRef ref, const PolyTypeList *type_args, const ExprValList *args,
                   SymbolEnv *env, LocalList *locals, const PrintNameContext *ctx) {
  int32_t id = static_cast<int32_t>(LogicVarRefId(&ref));
  char *head = SymbolNameTextPrimary(id, env, ctx);
  if (head == nullptr) FatalSymexecError("Printing Error : separation %d not found.  ", id);
  StrBuf buf = StrBufNew();
  StrBufAppendOwned(&buf, head);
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
  return EmptyWhenNull(AppArgsTextBasic(type_args, args, env, locals, ctx));
}

// ---- Text producers ---------------------------------------------------------------

char *PolyTypeTextPrimary(const PolyType *type, SymbolEnv *env, const PrintNameContext *ctx) {
  if (type == nullptr) return PolyTypeTextInner(type, env, ctx);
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

void PrimaryPredHead(StrBuf *buf, LogicVarRef ref, SymbolEnv *env, const PrintNameContext *ctx) {
  FormatAppendPredHead(buf, ref, env, ctx, LogicVarNotFound);
}

const FormatSpellings kPrimarySpellings = {
    .prop_name = "PropTextPrimary",
    .sep_name = "SepTextPrimary",
    .unary = PropUnaryEnumName,
    .binary = PropBinaryEnumName,
    .compare = PropCompareEnumName,
    .ptr = PropPtrEnumName,
    .ptr_first = true,
    .data_at = "data_at(",
    .undef_data_at = "undef_data_at(",
    .comma = ", ",
    .close = ")",
    .term = ExprValTextPrimary,
    .type = PolyTypeTextPrimary,
    .prop = PropTextPrimary,
    .app_args = AppArgsTextPrimary,
    .pred_head = PrimaryPredHead,
    .pred_atom = PredAtomText,
};

// The text between a Prop's parentheses.
char *PropBodyTextPrimary(const Prop *prop, SymbolEnv *env, LocalList *locals,
                          const PrintNameContext *ctx) {
  return FormatPropBody(prop, env, locals, ctx, kPrimarySpellings);
}

}  // namespace

char *PropTextPrimary(const Prop *prop, SymbolEnv *env, LocalList *locals,
                      const PrintNameContext *ctx) {
  if (prop == nullptr) return xstrdup("NULL");
  char *body = PropBodyTextPrimary(prop, env, locals, ctx);
  char *text = xformat("(%s)", body);
  free(body);
  return text;
}

char *SepTextPrimary(const Sep *sep, SymbolEnv *env, LocalList *locals,
                     const PrintNameContext *ctx) {
  return FormatSepText(sep, env, locals, ctx, kPrimarySpellings);
}

char *ExistListTextPrimary(const IdList *ids, SymbolEnv *env, LocalList *locals,
                           const PrintNameContext *ctx) {
  return EmptyWhenNull(ExistListTextBasic(ids, env, locals, ctx));
}

char *PropListTextPrimary(const PropList *list, SymbolEnv *env, LocalList *locals,
                          const PrintNameContext *ctx) {
  return BlockText("PROP", list, " &&",
                   [&](const PropList *n) { return PropTextPrimary(n->prop, env, locals, ctx); });
}

char *SepListTextPrimary(const SepList *list, SymbolEnv *env, LocalList *locals,
                         const PrintNameContext *ctx) {
  return BlockText("SEP", list, " *",
                   [&](const SepList *n) { return SepTextPrimary(n->sep, env, locals, ctx); });
}

char *LocalEntryTextPrimary(const LocalListEntry *entry, SymbolEnv *env,
                            const PrintNameContext *ctx) {
  if (entry == nullptr) return xstrdup("");
  if (entry->kind != T_LOCAL_PLAIN) return LocalEntryTextInner(entry, env, ctx);
  const ProgVar *var = EnvFindProgVarById(entry->id, env);
  char *value = ExprValTextPrimary(entry->value, env, nullptr, ctx);
  char *text =
      xformat("(&%s == %s)", var != nullptr && var->name != nullptr ? var->name : "?", value);
  free(value);
  return text;
}

char *LocalListTextPrimary(const LocalList *list, SymbolEnv *env, const PrintNameContext *ctx) {
  if (list == nullptr || list->head == nullptr) return xstrdup("LOCAL[]\n");
  StrBuf buf = StrBufNew();
  StrBufAppend(&buf, "LOCAL[");
  StrBufAppendOwned(&buf, FormatJoined(list->head, " ", [&](const LocalListEntry *e) {
    return ExprValTextPrimary(e->value, env, nullptr, ctx);
  }));
  StrBufAppend(&buf, ",\n");
  for (const LocalListEntry *e = list->head; e != nullptr; e = e->next) {
    StrBufAppend(&buf, "  ");
    StrBufAppendOwned(&buf, LocalEntryTextPrimary(e, env, ctx));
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
      return PredAtomText(spec->pred.ref, spec->pred.type_args, spec->pred.args, env, nullptr, ctx);
    case FP_SPEC_FUNC:
      // The inner printer renders it in annotation syntax, as every format does.
      return FPSpecTextInner(spec, env, ctx);
  }
  FatalInternalError("FPSpecTextPrimary: unknown specification kind %u", spec->kind);
}

char *FPSpecNlTextPrimary(const FPSpec *spec, SymbolEnv *env, const PrintNameContext *ctx) {
  char *text = FPSpecTextPrimary(spec, env, ctx);
  char *nl = xformat("\n%s", text);
  free(text);
  return nl;
}

char *FPSpecListTextPrimary(const FPSpecList *list, SymbolEnv *env, const PrintNameContext *ctx) {
  if (list == nullptr || list->head == nullptr) return xstrdup("");
  StrBuf buf = StrBufNew();
  StrBufAppend(&buf, "FP_SPEC[");
  StrBufAppendOwned(&buf, FormatJoined(list->head, "\n  ", [&](const FPSpecListNode *n) {
    return FPSpecTextPrimary(n->spec, env, ctx);
  }));
  StrBufAppend(&buf, "]\n");
  return StrBufDetach(&buf);
}

char *AssertionTextPrimary(Assertion *assertion, SymbolEnv *env, const PrintNameContext *ctx) {
  if (assertion == nullptr) return xstrdup("NULL");
  if (LocalHasAsmBinding(assertion->local_list)) return AssertionToStrInner(assertion, env);
  LocalList *locals = assertion->local_list;
  StrBuf buf = StrBufNew();
  if (JsonOutput == 0) {
    if (assertion->branch_name != nullptr) {
      StrBufAppendF(&buf, "branch name: %s\n", assertion->branch_name);
    }
    if (assertion->next_branch_name != nullptr) {
      StrBufAppendF(&buf, "next branch name: %s\n", assertion->next_branch_name);
    }
    if (assertion->spec_name != nullptr) {
      StrBufAppendF(&buf, "spec name: %s\n", assertion->spec_name);
    }
  }
  PropList *props = FormatConnectedProps(assertion, env);
  IdList *ids = FormatQuantifiedIds(assertion, props, env);
  char *exists = ExistListTextPrimary(ids, env, locals, ctx);
  if (exists[0] != '\0') StrBufAppendF(&buf, "exists %s,\n", exists);
  free(exists);
  IdListFree(ids);
  StrBufAppendOwned(&buf, LocalListTextPrimary(locals, env, ctx));
  StrBufAppendOwned(&buf, PropListTextPrimary(props, env, locals, ctx));
  StrBufAppendOwned(&buf, SepListTextPrimary(assertion->sep_list, env, locals, ctx));
  const FPSpecList *specs = assertion->fp_spec_list;
  bool has_specs = specs != nullptr && specs->head != nullptr;
  if (has_specs) StrBufAppendOwned(&buf, FPSpecListTextPrimary(specs, env, ctx));
  if (props == nullptr && assertion->sep_list == nullptr && !has_specs) {
    StrBufAppend(&buf, "emp\n");
  }
  PropListFree(props);
  return StrBufDetach(&buf);
}

char *ReturnStateListTextPrimary(const ReturnStateList *list, SymbolEnv *env,
                                 const PrintNameContext *ctx) {
  return FormatReturnStates(
      list, [&](const ExprVal *value) { return ExprValTextPrimary(value, env, nullptr, ctx); },
      [&](Assertion *a) { return AssertionTextPrimary(a, env, ctx); });
}

char *InvariantCaseStatesToStrPrimary(const InvCase *cases, SymbolEnv *env) {
  PrintNameContext ctx = FormatPlainContext();
  return FormatInvariantCaseStates(
      cases, [&](Assertion *a) { return AssertionTextPrimary(a, env, &ctx); });
}

// ---- Entry points: plain names --------------------------------------------------

#define ORVO_PLAIN(call)                       \
  PrintNameContext ctx = FormatPlainContext(); \
  return call

char *ExprValToStrPrimary(const ExprVal *expr, SymbolEnv *env) {
  ORVO_PLAIN(ExprValTextPrimary(expr, env, nullptr, &ctx));
}
void FPrintExprValPrimary(FILE *stream, const ExprVal *expr, SymbolEnv *env) {
  PrintTextAndFree(stream, ExprValToStrPrimary(expr, env));
}
void PrintExprValPrimary(const ExprVal *expr, SymbolEnv *env) {
  FPrintExprValPrimary(stdout, expr, env);
}

void FPrintExprValListPrimary(FILE *stream, const ExprValList *list, SymbolEnv *env) {
  FPrintExprValListBasic(stream, list, env);
}
void PrintExprValListPrimary(const ExprValList *list, SymbolEnv *env) {
  FPrintExprValListPrimary(stdout, list, env);
}

char *LogicVarToStrPrimary(int32_t id, SymbolEnv *env) {
  ORVO_PLAIN(LogicVarTextPrimary(id, env, nullptr, &ctx));
}
void FPrintLogicVarPrimary(FILE *stream, int32_t id, SymbolEnv *env) {
  PrintTextAndFree(stream, LogicVarToStrPrimary(id, env));
}
void PrintLogicVarPrimary(int32_t id, SymbolEnv *env) { FPrintLogicVarPrimary(stdout, id, env); }

char *SymbolNameToStrPrimary(int32_t id, SymbolEnv *env) {
  PrintNameContext ctx = FormatPlainContext();
  char *name = SymbolNameTextPrimary(id, env, &ctx);
  if (name == nullptr) FatalSymexecError("Printing Error : predicate %d not found. ", id);
  return name;
}

void FPrintLogicVarTypePrimary(FILE *stream, int32_t id, SymbolEnv *env) {
  LogicVar *var = EnvFindLogicVarById(id, env);
  if (var == nullptr) {
    FatalSymexecError("Printing primary logic var type failed: ident %d not found.", id);
  }
  PolyType *type = PolyTypeFromCoreType(LogicVarCoreType(var));
  fputs(" : ", stream);
  PrintTextAndFree(stream, PolyTypeToStrPrimary(type, env));
  PolyTypeFree(type);
}

char *PolyTypeToStrPrimary(const PolyType *type, SymbolEnv *env) {
  ORVO_PLAIN(PolyTypeTextPrimary(type, env, &ctx));
}
void FPrintPolyTypePrimary(FILE *stream, const PolyType *type, SymbolEnv *env) {
  PrintTextAndFree(stream, PolyTypeToStrPrimary(type, env));
}
void PrintPolyTypePrimary(const PolyType *type, SymbolEnv *env) {
  FPrintPolyTypePrimary(stdout, type, env);
}

void FPrintAppArgsPrimary(FILE *stream, const PolyTypeList *type_args, const ExprValList *args,
                          SymbolEnv *env) {
  PrintNameContext ctx = FormatPlainContext();
  PrintTextAndFree(stream, AppArgsTextPrimary(type_args, args, env, nullptr, &ctx));
}

char *IdListToStrPrimary(const IdList *ids, SymbolEnv *env) {
  PrintNameContext ctx = FormatPlainContext();
  return EmptyWhenNull(IdListTextBasic(ids, env, &ctx));
}
int FPrintIdListPrimary(FILE *stream, const IdList *ids, SymbolEnv *env) {
  return FormatPrintListText(stream, IdListToStrPrimary(ids, env));
}
int PrintIdListPrimary(const IdList *ids, SymbolEnv *env) {
  return FPrintIdListPrimary(stdout, ids, env);
}

char *ExistListToStrPrimary(const IdList *ids, SymbolEnv *env) {
  ORVO_PLAIN(ExistListTextPrimary(ids, env, nullptr, &ctx));
}
int FPrintExistListPrimary(FILE *stream, const IdList *ids, SymbolEnv *env) {
  return FormatPrintListText(stream, ExistListToStrPrimary(ids, env));
}
int PrintExistListPrimary(const IdList *ids, SymbolEnv *env) {
  return FPrintExistListPrimary(stdout, ids, env);
}

char *PropToStrPrimary(const Prop *prop, SymbolEnv *env) {
  ORVO_PLAIN(PropTextPrimary(prop, env, nullptr, &ctx));
}
void FPrintPropPrimary(FILE *stream, const Prop *prop, SymbolEnv *env) {
  PrintTextAndFree(stream, PropToStrPrimary(prop, env));
}
void PrintPropPrimary(const Prop *prop, SymbolEnv *env) { FPrintPropPrimary(stdout, prop, env); }

char *SepToStrPrimary(const Sep *sep, SymbolEnv *env) {
  ORVO_PLAIN(SepTextPrimary(sep, env, nullptr, &ctx));
}
void FPrintSepPrimary(FILE *stream, const Sep *sep, SymbolEnv *env) {
  PrintTextAndFree(stream, SepToStrPrimary(sep, env));
}
void PrintSepPrimary(const Sep *sep, SymbolEnv *env) { FPrintSepPrimary(stdout, sep, env); }

void FPrintLocalEntryPrimary(FILE *stream, const LocalListEntry *entry, SymbolEnv *env) {
  PrintNameContext ctx = FormatPlainContext();
  PrintTextAndFree(stream, LocalEntryTextPrimary(entry, env, &ctx));
}
void FPrintLocalListPrimary(FILE *stream, const LocalList *list, SymbolEnv *env) {
  PrintNameContext ctx = FormatPlainContext();
  PrintTextAndFree(stream, LocalListTextPrimary(list, env, &ctx));
}
void PrintLocalListPrimary(const LocalList *list, SymbolEnv *env) {
  FPrintLocalListPrimary(stdout, list, env);
}

void FPrintFPSpecPrimary(FILE *stream, const FPSpec *spec, SymbolEnv *env) {
  PrintNameContext ctx = FormatPlainContext();
  PrintTextAndFree(stream, FPSpecTextPrimary(spec, env, &ctx));
}
void PrintFPSpecPrimary(const FPSpec *spec, SymbolEnv *env) {
  FPrintFPSpecPrimary(stdout, spec, env);
}
void FPrintFPSpecNlPrimary(FILE *stream, const FPSpec *spec, SymbolEnv *env) {
  PrintNameContext ctx = FormatPlainContext();
  PrintTextAndFree(stream, FPSpecNlTextPrimary(spec, env, &ctx));
}
void PrintFPSpecNlPrimary(const FPSpec *spec, SymbolEnv *env) {
  FPrintFPSpecNlPrimary(stdout, spec, env);
}
void FPrintFPSpecListPrimary(FILE *stream, const FPSpecList *list, SymbolEnv *env) {
  if (list == nullptr || list->head == nullptr) return;
  PrintNameContext ctx = FormatPlainContext();
  PrintTextAndFree(stream, FPSpecListTextPrimary(list, env, &ctx));
}
void FPrintFPSpecListNlPrimary(FILE *stream, const FPSpecList *list, SymbolEnv *env) {
  if (list == nullptr || list->head == nullptr) return;
  PrintNameContext ctx = FormatPlainContext();
  StrBuf buf = StrBufNew();
  StrBufAppend(&buf, "FP_SPEC[");
  for (const FPSpecListNode *n = list->head; n != nullptr; n = n->next) {
    StrBufAppendOwned(&buf, FPSpecNlTextPrimary(n->spec, env, &ctx));
    StrBufAppendChar(&buf, '\n');
  }
  StrBufAppend(&buf, "]\n");
  PrintTextAndFree(stream, StrBufDetach(&buf));
}

void FPrintAssertionBodyPrimary(FILE *stream, Assertion *assertion, SymbolEnv *env) {
  if (assertion == nullptr) {
    fputs("NULL", stream);
    return;
  }
  PrintNameContext ctx = FormatPlainContext();
  LocalList *locals = assertion->local_list;
  PrintTextAndFree(stream, PropListTextPrimary(assertion->prop_list, env, locals, &ctx));
  if (assertion->prop_list != nullptr && assertion->sep_list != nullptr) fputs(" &&\n", stream);
  PrintTextAndFree(stream, SepListTextPrimary(assertion->sep_list, env, locals, &ctx));
}
void PrintAssertionBodyPrimary(Assertion *assertion, SymbolEnv *env) {
  FPrintAssertionBodyPrimary(stdout, assertion, env);
}

void FPrintAssertionFullPrimary(FILE *stream, Assertion *assertion, SymbolEnv *env) {
  if (assertion == nullptr) {
    fputs("NULL", stream);
    return;
  }
  PrintNameContext ctx = FormatPlainContext();
  LocalList *locals = assertion->local_list;
  IdList *ids = BinderGroupIdList(&assertion->exist_list);
  PrintTextAndFree(stream, ExistListTextPrimary(ids, env, locals, &ctx));
  IdListFree(ids);
  PrintTextAndFree(stream, PropListTextPrimary(assertion->prop_list, env, locals, &ctx));
  PrintTextAndFree(stream, LocalListTextPrimary(locals, env, &ctx));
  PrintTextAndFree(stream, SepListTextPrimary(assertion->sep_list, env, locals, &ctx));
  FPrintFPSpecListNlPrimary(stream, assertion->fp_spec_list, env);
}
void PrintAssertionFullPrimary(Assertion *assertion, SymbolEnv *env) {
  FPrintAssertionFullPrimary(stdout, assertion, env);
}

void FPrintAssertionBodiesPrimary(FILE *stream, AssertionList *list, SymbolEnv *env) {
  FormatFramedList(stream, list, env, FPrintAssertionBodyPrimary);
}
void PrintAssertionBodiesPrimary(AssertionList *list, SymbolEnv *env) {
  FPrintAssertionBodiesPrimary(stdout, list, env);
}
void FPrintAssertionFullsPrimary(FILE *stream, AssertionList *list, SymbolEnv *env) {
  FormatFramedList(stream, list, env, FPrintAssertionFullPrimary);
}

void FPrintInvariantCaseStatesPrimary(FILE *stream, const InvCase *cases, SymbolEnv *env) {
  PrintTextAndFree(stream, InvariantCaseStatesToStrPrimary(cases, env));
}
void PrintInvariantCaseStatesPrimary(const InvCase *cases, SymbolEnv *env) {
  FPrintInvariantCaseStatesPrimary(stdout, cases, env);
}

#undef ORVO_PLAIN

// ---- Entry points: prepared names -----------------------------------------------

char *PropListToStrPrimary(PropList *list, SymbolEnv *env) {
  return FormatWithPreparedMap(
      env, [&](PrintNameMap *map) { FormatPrepareBorrowedLists(list, nullptr, map, env); },
      [&](const PrintNameContext *ctx) { return PropListTextPrimary(list, env, nullptr, ctx); });
}
void FPrintPropListPrimary(FILE *stream, PropList *list, SymbolEnv *env) {
  PrintTextAndFree(stream, PropListToStrPrimary(list, env));
}
void PrintPropListPrimary(PropList *list, SymbolEnv *env) {
  FPrintPropListPrimary(stdout, list, env);
}

char *SepListToStrPrimary(SepList *list, SymbolEnv *env) {
  return FormatWithPreparedMap(
      env, [&](PrintNameMap *map) { FormatPrepareBorrowedLists(nullptr, list, map, env); },
      [&](const PrintNameContext *ctx) { return SepListTextPrimary(list, env, nullptr, ctx); });
}
void FPrintSepListPrimary(FILE *stream, SepList *list, SymbolEnv *env) {
  PrintTextAndFree(stream, SepListToStrPrimary(list, env));
}
void PrintSepListPrimary(SepList *list, SymbolEnv *env) { FPrintSepListPrimary(stdout, list, env); }

char *AssertionToStrPrimary(Assertion *assertion, SymbolEnv *env) {
  return FormatWithPreparedMap(
      env, [&](PrintNameMap *map) { PrepareAssertionPrintNames(assertion, map, env); },
      [&](const PrintNameContext *ctx) { return AssertionTextPrimary(assertion, env, ctx); });
}
void FPrintAssertionPrimary(FILE *stream, Assertion *assertion, SymbolEnv *env) {
  PrintTextAndFree(stream, AssertionToStrPrimary(assertion, env));
}
void PrintAssertionPrimary(Assertion *assertion, SymbolEnv *env) {
  FPrintAssertionPrimary(stdout, assertion, env);
}

char *AssertionListToStrPrimary(AssertionList *list, SymbolEnv *env) {
  return FormatWithPreparedMap(
      env,
      [&](PrintNameMap *map) { FormatPrepareAssertionList(list, map, env); },
      [&](const PrintNameContext *ctx) {
        return FormatJoined(list, "\n", [&](const AssertionList *n) {
          return AssertionTextPrimary(n->assertion, env, ctx);
        });
      });
}
void FPrintAssertionListPrimary(FILE *stream, AssertionList *list, SymbolEnv *env) {
  PrintTextAndFree(stream, AssertionListToStrPrimary(list, env));
}
void PrintAssertionListPrimary(AssertionList *list, SymbolEnv *env) {
  FPrintAssertionListPrimary(stdout, list, env);
}

char *ReturnStatesToStrPrimary(const ReturnStateList *list, SymbolEnv *env) {
  return FormatWithPreparedMap(
      env,
      [&](PrintNameMap *map) { FormatPrepareReturnStates(list, map, env); },
      [&](const PrintNameContext *ctx) { return ReturnStateListTextPrimary(list, env, ctx); });
}
void FPrintReturnStatesPrimary(FILE *stream, const ReturnStateList *list, SymbolEnv *env) {
  PrintTextAndFree(stream, ReturnStatesToStrPrimary(list, env));
}
void PrintReturnStatesPrimary(const ReturnStateList *list, SymbolEnv *env) {
  FPrintReturnStatesPrimary(stdout, list, env);
}

void FPrintFuncSpecPrimary(FILE *stream, const FuncSpec *spec, SymbolEnv *env) {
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
