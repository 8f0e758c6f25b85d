#include "assertions/basic_format.h"

#include <cstdlib>

#include "SymExec/SymExec/LocalList.h"
#include "SymExec/SymExec/WitnessDef/VCPrintAux.h"
#include "assertions/assertion.h"
#include "assertions/binder.h"
#include "assertions/expr_val.h"
#include "assertions/format_support.h"
#include "assertions/format_walk.h"
#include "assertions/func_spec.h"
#include "assertions/inner_format.h"
#include "assertions/poly_type.h"
#include "assertions/print_names.h"
#include "assertions/prop.h"
#include "assertions/spec_instance.h"
#include "common/diag.h"
#include "common/list.h"
#include "common/memory.h"
#include "compiler/real_lit.h"
#include "semantics/env.h"
#include "semantics/nimbratype.h"

namespace {

[[noreturn]] void LogicVarNotFound(int32_t id) {
  AddErrorHint("ident %d : not find in env.\n", id);
  FatalSymexecError("Printing logic var failed.\n");
}

// The id of a term that is a bare free variable (no arguments), or -1.
int64_t BareVariableId(const ExprVal *expr) {
  if (expr == nullptr || expr->tag != EXPR_VAL_APP || expr->app.ref.kind != LOGIC_REF_FREE) {
    return -1;
  }
  if (!PolyTypeListIsEmpty(expr->app.type_args) || !ExprValListIsEmpty(expr->app.args)) return -1;
  return static_cast<int64_t>(LogicVarRefId(&expr->app.ref));
}

// A null or empty text reads as nothing.
char *NullWhenEmpty(char *text) {
  if (text != nullptr && text[0] == '\0') {
    free(text);
    return nullptr;
  }
  return text;
}

}  // namespace

// ---- Text producers -------------------------------------------------------------

char *LocalAddressTextBasic(LocalList *locals, SymbolEnv *env, int32_t id) {
  if (locals == nullptr) return nullptr;
  for (const LocalListEntry *e = locals->head; e != nullptr; e = e->next) {
    if (e->kind != T_LOCAL_PLAIN || BareVariableId(e->value) != static_cast<int64_t>(id)) {
      continue;
    }
    const ProgVar *var = EnvFindProgVarById(e->id, env);
    if (var != nullptr && var->name != nullptr) return xformat("&%s", var->name);
  }
  return nullptr;
}

char *LogicVarTextBasic(int32_t id, SymbolEnv *env, LocalList *locals,
                        const PrintNameContext *ctx) {
  // Before the prepared name: an address shows as one in every mode.
  if (char *address = LocalAddressTextBasic(locals, env, id)) {
    char *text = xformat("(%s)", address);
    free(address);
    return text;
  }
  if (FormatIsPrepared(ctx)) return PrintNameOfId(id, env, ctx);
  if (const BinderDecl *decl = LexicalScopeFindDecl(ctx != nullptr ? ctx->scope : nullptr, id)) {
    return xstrdup(decl->name != nullptr ? decl->name : "v");
  }
  if (const atype *decl = EnvFindAtypeById(id, env)) return SuffixedName(decl->name, id);
  if (const func_info *func = EnvFindFuncInfoById(id, env)) return SuffixedName(func->name, id);
  const LogicVar *var = EnvFindLogicVarById(id, env);
  if (var == nullptr) LogicVarNotFound(id);
  if (var->category == LOGIC_EXTERN || var->category == LOGIC_PROJ) {
    return xstrdup(var->name != nullptr ? var->name : "v");
  }
  if (var->pre_state == 1) return xformat("%s@pre", var->name != nullptr ? var->name : "v");
  return SuffixedName(var->name, id);
}

char *SymbolNameTextBasic(int32_t id, SymbolEnv *env, const PrintNameContext *ctx) {
  if (FormatIsPrepared(ctx)) return PrintNameOfId(id, env, ctx);
  const char *name = nullptr;
  if (const atype *decl = EnvFindAtypeById(id, env)) {
    name = decl->name;
  } else if (const func_info *func = EnvFindFuncInfoById(id, env)) {
    name = func->name;
  } else if (const LogicVar *var = EnvFindLogicVarById(id, env)) {
    name = var->name;
  } else {
    return nullptr;
  }
  return xstrdup(name != nullptr ? name : "v");
}

char *AppArgsTextBasic(const PolyTypeList *type_args, const ExprValList *args, SymbolEnv *env,
                       LocalList *locals, const PrintNameContext *ctx) {
  if (PolyTypeListIsEmpty(type_args) && ExprValListIsEmpty(args)) return nullptr;
  StrBuf buf = StrBufNew();
  StrBufAppendChar(&buf, '(');
  StrBufAppendOwned(&buf, FormatJoined(args != nullptr ? args->head : nullptr, ", ",
                                       [&](const ExprValListNode *n) {
                                         return ExprValTextBasic(n->value, env, locals, ctx);
                                       }));
  StrBufAppendChar(&buf, ')');
  return StrBufDetach(&buf);
}

char *ExprValTextBasic(const ExprVal *expr, SymbolEnv *env, LocalList *locals,
                       const PrintNameContext *ctx) {
  if (expr == nullptr) return xstrdup("NULL");
  StrBuf buf = StrBufNew();
  switch (static_cast<ExprValTag>(expr->tag)) {
    case EXPR_VAL_CONST:
      StrBufAppendF(&buf, "%llu", static_cast<unsigned long long>(expr->const_value));
      return StrBufDetach(&buf);
    case EXPR_VAL_FLOAT_CONST:
      StrBufAppendOwned(&buf, ExprValFloatText(expr));
      return StrBufDetach(&buf);
    case EXPR_VAL_REAL_LIT:
      StrBufAppendOwned(&buf, RealLitText(expr->real));
      return StrBufDetach(&buf);
    case EXPR_VAL_SIZEOF:
      StrBufAppend(&buf, "sizeof(");
      StrBufAppendOwned(&buf, StoreCTypeToString(expr->size_type, env));
      StrBufAppendChar(&buf, ')');
      return StrBufDetach(&buf);
    case EXPR_VAL_FIELD_ADDR: {
      StrBufAppend(&buf, "&(");
      StrBufAppendOwned(&buf, ExprValTextBasic(expr->field_addr.base, env, locals, ctx));
      StrBufAppend(&buf, "->");
      const FieldInfo *field = EnvFindFieldById(expr->field_addr.field_id, env);
      if (field != nullptr && field->name != nullptr) {
        StrBufAppend(&buf, field->name);
      } else {
        StrBufAppendF(&buf, "_field_%d", expr->field_addr.field_id);
      }
      StrBufAppendChar(&buf, ')');
      return StrBufDetach(&buf);
    }
    case EXPR_VAL_PTR_OFFSET:
      StrBufAppend(&buf, "pointer_offset(");
      StrBufAppendOwned(&buf, ExprValTextBasic(expr->ptr_offset.base, env, locals, ctx));
      StrBufAppend(&buf, ", ");
      StrBufAppendOwned(&buf, ExprValTextBasic(expr->ptr_offset.index, env, locals, ctx));
      StrBufAppend(&buf, ", ");
      StrBufAppendOwned(&buf, StoreCTypeToString(expr->ptr_offset.element, env));
      StrBufAppendChar(&buf, ')');
      return StrBufDetach(&buf);
    case EXPR_VAL_UNOP: {
      const char *op = ExprUnopSpelling(expr->unop.op);
      StrBufAppendF(&buf, "(%s ", op != nullptr ? op : "?");
      StrBufAppendOwned(&buf, ExprValTextBasic(expr->unop.operand, env, locals, ctx));
      StrBufAppendChar(&buf, ')');
      return StrBufDetach(&buf);
    }
    case EXPR_VAL_BINOP: {
      const char *op = ExprBinopSpelling(expr->binop.op);
      StrBufAppendChar(&buf, '(');
      StrBufAppendOwned(&buf, ExprValTextBasic(expr->binop.left, env, locals, ctx));
      StrBufAppendF(&buf, " %s ", op != nullptr ? op : "?");
      StrBufAppendOwned(&buf, ExprValTextBasic(expr->binop.right, env, locals, ctx));
      StrBufAppendChar(&buf, ')');
      return StrBufDetach(&buf);
    }
    case EXPR_VAL_APP:
      if (expr->app.ref.kind == LOGIC_REF_BOUND) {
        StrBufAppend(&buf, PrintNameContextBoundValueName(ctx, expr->app.ref));
      } else {
        StrBufAppendOwned(
            &buf, LogicVarTextBasic(static_cast<int32_t>(LogicVarRefId(&expr->app.ref)), env,
                                    locals, ctx));
      }
      StrBufAppendOwned(&buf,
                        AppArgsTextBasic(expr->app.type_args, expr->app.args, env, locals, ctx));
      return StrBufDetach(&buf);
    case EXPR_VAL_INDEX:
      StrBufAppendChar(&buf, '(');
      StrBufAppendOwned(&buf, ExprValTextBasic(expr->index.list, env, locals, ctx));
      StrBufAppendChar(&buf, '[');
      StrBufAppendOwned(&buf, ExprValTextBasic(expr->index.index, env, locals, ctx));
      StrBufAppend(&buf, "])");
      return StrBufDetach(&buf);
    case EXPR_VAL_TIME_COST:
      StrBufAppend(&buf, "__time_cost");
      return StrBufDetach(&buf);
    case EXPR_VAL_STRING_LIT:
      StrBufAppendF(&buf, "\"%s\"", expr->string_text != nullptr ? expr->string_text : "");
      return StrBufDetach(&buf);
  }
  StrBufFree(&buf);
  FatalInternalError("ExprValTextBasic: unknown term tag %u", expr->tag);
}

char *PolyTypeTextBasic(const PolyType *type, SymbolEnv *env, const PrintNameContext *ctx) {
  if (type == nullptr) return xstrdup("!NULL!");
  StrBuf buf = StrBufNew();
  switch (static_cast<PolyTypeTag>(type->tag)) {
    case POLY_TYPE_ARROW:
      StrBufAppendChar(&buf, '(');
      StrBufAppendOwned(&buf, PolyTypeTextBasic(type->arrow.from, env, ctx));
      StrBufAppend(&buf, " -> ");
      StrBufAppendOwned(&buf, PolyTypeTextBasic(type->arrow.to, env, ctx));
      StrBufAppendChar(&buf, ')');
      return StrBufDetach(&buf);
    case POLY_TYPE_APP:
      if (FormatIsProdPair(type, env)) {
        StrBufAppendChar(&buf, '(');
        StrBufAppendOwned(&buf, PolyTypeTextBasic(type->args->head->type, env, ctx));
        StrBufAppend(&buf, " * ");
        StrBufAppendOwned(&buf, PolyTypeTextBasic(type->args->head->next->type, env, ctx));
        StrBufAppendChar(&buf, ')');
        return StrBufDetach(&buf);
      }
      FormatAppendPolyTypeHead(&buf, type, env, ctx);
      if (type->args != nullptr && type->args->head != nullptr) {
        StrBufAppendChar(&buf, '(');
        StrBufAppendOwned(&buf, FormatJoined(type->args->head, " ", [&](const PolyTypeListNode *n) {
          return PolyTypeTextBasic(n->type, env, ctx);
        }));
        StrBufAppendChar(&buf, ')');
      }
      return StrBufDetach(&buf);
    case POLY_TYPE_REF:
      FormatAppendPolyTypeHead(&buf, type, env, ctx);
      return StrBufDetach(&buf);
  }
  StrBufFree(&buf);
  FatalSymexecError("UnSupported PolyType in BasicPolyTypeToString %d",
                    static_cast<int>(type->tag));
}

namespace {

// The head of a predicate proposition: its bound name, or the symbol's name.
void BasicPredHead(StrBuf *buf, LogicVarRef ref, SymbolEnv *env, const PrintNameContext *ctx) {
  if (ref.kind == LOGIC_REF_BOUND) {
    StrBufAppend(buf, PrintNameContextBoundValueName(ctx, ref));
    return;
  }
  int32_t id = static_cast<int32_t>(LogicVarRefId(&ref));
  char *head = SymbolNameTextBasic(id, env, ctx);
  if (head == nullptr) {
    StrBufFree(buf);
    FatalSymexecError("Printing Error : predicate %d not found. ", id);
  }
  StrBufAppendOwned(buf, head);
}

// A predicate atom: the symbol's name and the arguments.
char *BasicPredAtom(LogicVarRef ref, const PolyTypeList *type_args, const ExprValList *args,
                    SymbolEnv *env, LocalList *locals, const PrintNameContext *ctx) {
  int32_t id = static_cast<int32_t>(LogicVarRefId(&ref));
  char *head = SymbolNameTextBasic(id, env, ctx);
  if (head == nullptr) FatalSymexecError("Printing Error : separation %d not found.  ", id);
  StrBuf buf = StrBufNew();
  StrBufAppendOwned(&buf, head);
  StrBufAppendOwned(&buf, AppArgsTextBasic(type_args, args, env, locals, ctx));
  return StrBufDetach(&buf);
}

const FormatSpellings kBasicSpellings = {
    .prop_name = "PropTextBasic",
    .sep_name = "SepTextBasic",
    .unary = PropUnarySpelling,
    .binary = PropBinarySpellingBasic,
    .compare = PropCompareSpelling,
    .ptr = PropPtrSpelling,
    .ptr_first = false,
    .data_at = "store ( ",
    .undef_data_at = "has_permission ( ",
    .comma = " , ",
    .close = " )",
    .term = ExprValTextBasic,
    .type = PolyTypeTextBasic,
    .prop = PropTextBasic,
    .app_args = AppArgsTextBasic,
    .pred_head = BasicPredHead,
    .pred_atom = BasicPredAtom,
};

// The text between a Prop's parentheses.
char *PropBodyTextBasic(const Prop *prop, SymbolEnv *env, LocalList *locals,
                        const PrintNameContext *ctx) {
  return FormatPropBody(prop, env, locals, ctx, kBasicSpellings);
}

}  // namespace

char *PropTextBasic(const Prop *prop, SymbolEnv *env, LocalList *locals,
                    const PrintNameContext *ctx) {
  if (prop == nullptr) return xstrdup("NULL");
  char *body = PropBodyTextBasic(prop, env, locals, ctx);
  char *text = xformat("(%s)", body);
  free(body);
  return text;
}

char *SepTextBasic(const Sep *sep, SymbolEnv *env, LocalList *locals, const PrintNameContext *ctx) {
  return FormatSepText(sep, env, locals, ctx, kBasicSpellings);
}

char *IdListTextBasic(const IdList *ids, SymbolEnv *env, const PrintNameContext *ctx) {
  if (ids == nullptr) return nullptr;
  StrBuf buf = StrBufNew();
  for (const IdList *n = ids; n != nullptr; n = n->next) {
    StrBufAppendOwned(&buf, LogicVarTextBasic(static_cast<int32_t>(n->id), env, nullptr, ctx));
    StrBufAppendChar(&buf, ' ');
  }
  return StrBufDetach(&buf);
}

char *ExistListTextBasic(const IdList *ids, SymbolEnv *env, LocalList *locals,
                         const PrintNameContext *ctx) {
  StrBuf buf = StrBufNew();
  for (const IdList *n = ids; n != nullptr; n = n->next) {
    int32_t id = static_cast<int32_t>(n->id);
    if (char *address = LocalAddressTextBasic(locals, env, id)) {
      free(address);
      continue;
    }
    const LogicVar *var = EnvFindLogicVarById(id, env);
    if (var != nullptr && var->category == LOGIC_FREE) continue;
    StrBufAppendOwned(&buf, LogicVarTextBasic(id, env, locals, ctx));
    StrBufAppendChar(&buf, ' ');
  }
  return NullWhenEmpty(StrBufDetach(&buf));
}

char *PropListTextBasic(const PropList *list, SymbolEnv *env, LocalList *locals,
                        const PrintNameContext *ctx) {
  return FormatJoined(list, " &&\n",
                      [&](const PropList *n) { return PropTextBasic(n->prop, env, locals, ctx); });
}

char *SepListTextBasic(const SepList *list, SymbolEnv *env, LocalList *locals,
                       const PrintNameContext *ctx) {
  return FormatJoined(list, " *\n",
                      [&](const SepList *n) { return SepTextBasic(n->sep, env, locals, ctx); });
}

char *LocalEntryTextBasic(const LocalListEntry *entry, SymbolEnv *env,
                          const PrintNameContext *ctx) {
  if (entry == nullptr) return xstrdup("");
  if (entry->kind != T_LOCAL_PLAIN) return LocalEntryTextInner(entry, env, ctx);
  const ProgVar *var = EnvFindProgVarById(entry->id, env);
  char *value = ExprValTextBasic(entry->value, env, nullptr, ctx);
  char *text =
      xformat("( &%s == %s )", var != nullptr && var->name != nullptr ? var->name : "?", value);
  free(value);
  return text;
}

char *LocalListTextBasic(const LocalList *list, SymbolEnv *env, const PrintNameContext *ctx) {
  if (list == nullptr || list->head == nullptr) return nullptr;
  StrBuf buf = StrBufNew();
  for (const LocalListEntry *e = list->head; e != nullptr; e = e->next) {
    StrBufAppendOwned(&buf, ExprValTextBasic(e->value, env, nullptr, ctx));
    StrBufAppendChar(&buf, ' ');
  }
  StrBufAppend(&buf, ",\n");
  for (const LocalListEntry *e = list->head; e != nullptr; e = e->next) {
    StrBufAppendOwned(&buf, LocalEntryTextBasic(e, env, ctx));
    StrBufAppend(&buf, " &&\n");
  }
  return StrBufDetach(&buf);
}

char *FPSpecTextBasic(const FPSpec *spec, SymbolEnv *env, const PrintNameContext *ctx) {
  if (spec == nullptr) return xstrdup("");
  switch (static_cast<FPSpecKind>(spec->kind)) {
    case FP_SPEC_PRED:
      return BasicPredAtom(spec->pred.ref, spec->pred.type_args, spec->pred.args, env, nullptr,
                           ctx);
    case FP_SPEC_FUNC:
      // The inner printer renders it in annotation syntax, as every format does.
      return FPSpecTextInner(spec, env, ctx);
  }
  FatalInternalError("FPSpecTextBasic: unknown specification kind %u", spec->kind);
}

char *FPSpecListTextBasic(const FPSpecList *list, SymbolEnv *env, const PrintNameContext *ctx) {
  StrBuf buf = StrBufNew();
  if (list == nullptr || list->head == nullptr) return StrBufDetach(&buf);
  StrBufAppend(&buf, "FP_SPEC[");
  for (const FPSpecListNode *n = list->head; n != nullptr; n = n->next) {
    StrBufAppendOwned(&buf, FPSpecTextBasic(n->spec, env, ctx));
    StrBufAppendChar(&buf, '\n');
  }
  StrBufAppend(&buf, "]\n");
  return StrBufDetach(&buf);
}

char *AssertionTextBasic(Assertion *assertion, SymbolEnv *env, const PrintNameContext *ctx) {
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
  if (char *exists = ExistListTextBasic(ids, env, locals, ctx)) {
    StrBufAppendF(&buf, "exists %s,\n", exists);
    free(exists);
  }
  IdListFree(ids);
  bool has_props = props != nullptr;
  bool has_seps = assertion->sep_list != nullptr;
  if (has_props) StrBufAppendOwned(&buf, PropListTextBasic(props, env, locals, ctx));
  if (has_props && has_seps) StrBufAppend(&buf, " &&\n");
  if (has_seps) StrBufAppendOwned(&buf, SepListTextBasic(assertion->sep_list, env, locals, ctx));
  const FPSpecList *specs = assertion->fp_spec_list;
  bool has_specs = specs != nullptr && specs->head != nullptr;
  if (has_specs) {
    if (has_props || has_seps) StrBufAppend(&buf, " &&\n");
    bool first = true;
    for (const FPSpecListNode *n = specs->head; n != nullptr; n = n->next) {
      char *text = FPSpecTextBasic(n->spec, env, ctx);
      if (text[0] != '\0') {
        StrBufAppendF(&buf, "%s(%s)", first ? "" : " &&\n", text);
        first = false;
      }
      free(text);
    }
    StrBufAppendChar(&buf, '\n');
  }
  if (!has_props && !has_seps && !has_specs) StrBufAppend(&buf, "emp\n");
  PropListFree(props);
  return StrBufDetach(&buf);
}

char *AssertionBodyTextBasic(Assertion *assertion, SymbolEnv *env, const PrintNameContext *ctx) {
  if (assertion == nullptr) return xstrdup("NULL");
  if (LocalHasAsmBinding(assertion->local_list)) return AssertionToStrInner(assertion, env);
  LocalList *locals = assertion->local_list;
  StrBuf buf = StrBufNew();
  StrBufAppendOwned(&buf, PropListTextBasic(assertion->prop_list, env, locals, ctx));
  if (assertion->prop_list != nullptr && assertion->sep_list != nullptr) {
    StrBufAppend(&buf, " &&\n");
  }
  StrBufAppendOwned(&buf, SepListTextBasic(assertion->sep_list, env, locals, ctx));
  return StrBufDetach(&buf);
}

char *AssertionFullTextBasic(Assertion *assertion, SymbolEnv *env, const PrintNameContext *ctx) {
  if (assertion == nullptr) return xstrdup("NULL");
  if (LocalHasAsmBinding(assertion->local_list)) return AssertionToStrInner(assertion, env);
  LocalList *locals = assertion->local_list;
  StrBuf buf = StrBufNew();
  IdList *ids = BinderGroupIdList(&assertion->exist_list);
  StrBufAppendOwned(&buf, ExistListTextBasic(ids, env, locals, ctx));
  IdListFree(ids);
  StrBufAppendOwned(&buf, PropListTextBasic(assertion->prop_list, env, locals, ctx));
  StrBufAppendOwned(&buf, LocalListTextBasic(locals, env, ctx));
  StrBufAppendOwned(&buf, SepListTextBasic(assertion->sep_list, env, locals, ctx));
  StrBufAppendOwned(&buf, FPSpecListTextBasic(assertion->fp_spec_list, env, ctx));
  return StrBufDetach(&buf);
}

char *AssertionListTextBasic(AssertionList *list, SymbolEnv *env, const PrintNameContext *ctx) {
  return FormatJoined(list, "\n", [&](const AssertionList *n) {
    return AssertionTextBasic(n->assertion, env, ctx);
  });
}

char *ReturnStateListTextBasic(const ReturnStateList *list, SymbolEnv *env,
                               const PrintNameContext *ctx) {
  return FormatReturnStates(
      list, [&](const ExprVal *value) { return ExprValTextBasic(value, env, nullptr, ctx); },
      [&](Assertion *a) { return AssertionTextBasic(a, env, ctx); });
}

char *InvariantCaseStatesToStrBasic(const InvCase *cases, SymbolEnv *env) {
  PrintNameContext ctx = FormatPlainContext();
  return FormatInvariantCaseStates(cases,
                                   [&](Assertion *a) { return AssertionTextBasic(a, env, &ctx); });
}

// ---- Entry points: plain names --------------------------------------------------

#define ORVO_PLAIN(call)                       \
  PrintNameContext ctx = FormatPlainContext(); \
  return call

char *ExprValToStrBasic(const ExprVal *expr, SymbolEnv *env) {
  ORVO_PLAIN(ExprValTextBasic(expr, env, nullptr, &ctx));
}
void FPrintExprValBasic(FILE *stream, const ExprVal *expr, SymbolEnv *env) {
  PrintTextAndFree(stream, ExprValToStrBasic(expr, env));
}
void PrintExprValBasic(const ExprVal *expr, SymbolEnv *env) {
  FPrintExprValBasic(stdout, expr, env);
}

void FPrintExprValListBasic(FILE *stream, const ExprValList *list, SymbolEnv *env) {
  PrintNameContext ctx = FormatPlainContext();
  StrBuf buf = StrBufNew();
  StrBufAppendChar(&buf, '(');
  StrBufAppendOwned(&buf, FormatJoined(list != nullptr ? list->head : nullptr, ", ",
                                       [&](const ExprValListNode *n) {
                                         return ExprValTextBasic(n->value, env, nullptr, &ctx);
                                       }));
  StrBufAppendChar(&buf, ')');
  PrintTextAndFree(stream, StrBufDetach(&buf));
}
void PrintExprValListBasic(const ExprValList *list, SymbolEnv *env) {
  FPrintExprValListBasic(stdout, list, env);
}

char *LogicVarToStrBasic(int32_t id, SymbolEnv *env) {
  ORVO_PLAIN(LogicVarTextBasic(id, env, nullptr, &ctx));
}
void FPrintLogicVarBasic(FILE *stream, int32_t id, SymbolEnv *env) {
  PrintTextAndFree(stream, LogicVarToStrBasic(id, env));
}
void PrintLogicVarBasic(int32_t id, SymbolEnv *env) { FPrintLogicVarBasic(stdout, id, env); }

void FPrintLogicVarTypeBasic(FILE *stream, int32_t id, SymbolEnv *env) {
  LogicVar *var = EnvFindLogicVarById(id, env);
  if (var == nullptr) {
    FatalSymexecError("Printing basic logic var type failed: ident %d not found.", id);
  }
  PolyType *type = PolyTypeFromCoreType(LogicVarCoreType(var));
  fputs(" : ", stream);
  PrintTextAndFree(stream, PolyTypeToStrBasic(type, env));
  PolyTypeFree(type);
}

char *PolyTypeToStrBasic(const PolyType *type, SymbolEnv *env) {
  ORVO_PLAIN(PolyTypeTextBasic(type, env, &ctx));
}
void FPrintPolyTypeBasic(FILE *stream, const PolyType *type, SymbolEnv *env) {
  PrintTextAndFree(stream, PolyTypeToStrBasic(type, env));
}
void PrintPolyTypeBasic(const PolyType *type, SymbolEnv *env) {
  FPrintPolyTypeBasic(stdout, type, env);
}

void FPrintAppArgsBasic(FILE *stream, const PolyTypeList *type_args, const ExprValList *args,
                        SymbolEnv *env) {
  PrintNameContext ctx = FormatPlainContext();
  PrintTextAndFree(stream, AppArgsTextBasic(type_args, args, env, nullptr, &ctx));
}

char *IdListToStrBasic(const IdList *ids, SymbolEnv *env) {
  ORVO_PLAIN(IdListTextBasic(ids, env, &ctx));
}
int FPrintIdListBasic(FILE *stream, const IdList *ids, SymbolEnv *env) {
  return FormatPrintListText(stream, IdListToStrBasic(ids, env));
}
int PrintIdListBasic(const IdList *ids, SymbolEnv *env) {
  return FPrintIdListBasic(stdout, ids, env);
}

char *ExistListToStrBasic(const IdList *ids, SymbolEnv *env) {
  ORVO_PLAIN(ExistListTextBasic(ids, env, nullptr, &ctx));
}
int FPrintExistListBasic(FILE *stream, const IdList *ids, SymbolEnv *env) {
  return FormatPrintListText(stream, ExistListToStrBasic(ids, env));
}
int PrintExistListBasic(const IdList *ids, SymbolEnv *env) {
  return FPrintExistListBasic(stdout, ids, env);
}

char *PropToStrBasic(const Prop *prop, SymbolEnv *env) {
  ORVO_PLAIN(PropTextBasic(prop, env, nullptr, &ctx));
}
void FPrintPropBasic(FILE *stream, const Prop *prop, SymbolEnv *env) {
  PrintTextAndFree(stream, PropToStrBasic(prop, env));
}
void PrintPropBasic(const Prop *prop, SymbolEnv *env) { FPrintPropBasic(stdout, prop, env); }

char *SepToStrBasic(const Sep *sep, SymbolEnv *env) {
  ORVO_PLAIN(SepTextBasic(sep, env, nullptr, &ctx));
}
void FPrintSepBasic(FILE *stream, const Sep *sep, SymbolEnv *env) {
  PrintTextAndFree(stream, SepToStrBasic(sep, env));
}
void PrintSepBasic(const Sep *sep, SymbolEnv *env) { FPrintSepBasic(stdout, sep, env); }

void FPrintLocalEntryBasic(FILE *stream, const LocalListEntry *entry, SymbolEnv *env) {
  PrintNameContext ctx = FormatPlainContext();
  PrintTextAndFree(stream, LocalEntryTextBasic(entry, env, &ctx));
}
void FPrintLocalListBasic(FILE *stream, const LocalList *list, SymbolEnv *env) {
  PrintNameContext ctx = FormatPlainContext();
  PrintTextAndFree(stream, LocalListTextBasic(list, env, &ctx));
}
void PrintLocalListBasic(const LocalList *list, SymbolEnv *env) {
  FPrintLocalListBasic(stdout, list, env);
}

void FPrintFPSpecBasic(FILE *stream, const FPSpec *spec, SymbolEnv *env) {
  PrintNameContext ctx = FormatPlainContext();
  PrintTextAndFree(stream, FPSpecTextBasic(spec, env, &ctx));
}
void PrintFPSpecBasic(const FPSpec *spec, SymbolEnv *env) { FPrintFPSpecBasic(stdout, spec, env); }
void FPrintFPSpecListBasic(FILE *stream, const FPSpecList *list, SymbolEnv *env) {
  PrintNameContext ctx = FormatPlainContext();
  PrintTextAndFree(stream, FPSpecListTextBasic(list, env, &ctx));
}
void FPrintFPSpecListJoinedBasic(FILE *stream, const FPSpecList *list, SymbolEnv *env) {
  if (list == nullptr || list->head == nullptr) return;
  PrintNameContext ctx = FormatPlainContext();
  StrBuf buf = StrBufNew();
  StrBufAppend(&buf, "FP_SPEC[");
  StrBufAppendOwned(&buf, FormatJoined(list->head, "\n  ", [&](const FPSpecListNode *n) {
    return FPSpecTextBasic(n->spec, env, &ctx);
  }));
  StrBufAppend(&buf, "]\n");
  PrintTextAndFree(stream, StrBufDetach(&buf));
}

void FPrintAssertionBodyBasic(FILE *stream, Assertion *assertion, SymbolEnv *env) {
  PrintNameContext ctx = FormatPlainContext();
  PrintTextAndFree(stream, AssertionBodyTextBasic(assertion, env, &ctx));
}
void PrintAssertionBodyBasic(Assertion *assertion, SymbolEnv *env) {
  FPrintAssertionBodyBasic(stdout, assertion, env);
}
void FPrintAssertionFullBasic(FILE *stream, Assertion *assertion, SymbolEnv *env) {
  PrintNameContext ctx = FormatPlainContext();
  PrintTextAndFree(stream, AssertionFullTextBasic(assertion, env, &ctx));
}
void PrintAssertionFullBasic(Assertion *assertion, SymbolEnv *env) {
  FPrintAssertionFullBasic(stdout, assertion, env);
}

void FPrintAssertionBodiesBasic(FILE *stream, AssertionList *list, SymbolEnv *env) {
  FormatFramedList(stream, list, env, FPrintAssertionBodyBasic);
}
void PrintAssertionBodiesBasic(AssertionList *list, SymbolEnv *env) {
  FPrintAssertionBodiesBasic(stdout, list, env);
}
void FPrintAssertionFullsBasic(FILE *stream, AssertionList *list, SymbolEnv *env) {
  FormatFramedList(stream, list, env, FPrintAssertionFullBasic);
}

void FPrintFuncSpecBasic(FILE *stream, const FuncSpec *spec, SymbolEnv *env) {
  PrintNameContext ctx = FormatPlainContext();
  FormatFuncSpec(
      stream, spec, env,
      [&](AssertionList *list) { return AssertionListTextBasic(list, env, &ctx); },
      [&](const ExprVal *ret) { return ExprValTextBasic(ret, env, nullptr, &ctx); });
}
void PrintFuncSpecBasic(const FuncSpec *spec, SymbolEnv *env) {
  FPrintFuncSpecBasic(stdout, spec, env);
}

void FPrintInvariantCaseStatesBasic(FILE *stream, const InvCase *cases, SymbolEnv *env) {
  PrintTextAndFree(stream, InvariantCaseStatesToStrBasic(cases, env));
}
void PrintInvariantCaseStatesBasic(const InvCase *cases, SymbolEnv *env) {
  FPrintInvariantCaseStatesBasic(stdout, cases, env);
}

void FPrintAsrtTupleBasic(FILE *stream, const AsrtTuple *tuple, SymbolEnv *env) {
  PrintNameContext ctx = FormatPlainContext();
  FormatAsrtTuple(stream, tuple,
                  [&](AssertionList *list) { return AssertionListTextBasic(list, env, &ctx); });
}
void PrintAsrtTupleBasic(const AsrtTuple *tuple, SymbolEnv *env) {
  FPrintAsrtTupleBasic(stdout, tuple, env);
}

#undef ORVO_PLAIN

// ---- Entry points: prepared names -----------------------------------------------

char *PropListToStrBasic(PropList *list, SymbolEnv *env) {
  return FormatWithPreparedMap(
      env, [&](PrintNameMap *map) { FormatPrepareBorrowedLists(list, nullptr, map, env); },
      [&](const PrintNameContext *ctx) { return PropListTextBasic(list, env, nullptr, ctx); });
}
void FPrintPropListBasic(FILE *stream, PropList *list, SymbolEnv *env) {
  PrintTextAndFree(stream, PropListToStrBasic(list, env));
}
void PrintPropListBasic(PropList *list, SymbolEnv *env) { FPrintPropListBasic(stdout, list, env); }

char *SepListToStrBasic(SepList *list, SymbolEnv *env) {
  return FormatWithPreparedMap(
      env, [&](PrintNameMap *map) { FormatPrepareBorrowedLists(nullptr, list, map, env); },
      [&](const PrintNameContext *ctx) { return SepListTextBasic(list, env, nullptr, ctx); });
}
void FPrintSepListBasic(FILE *stream, SepList *list, SymbolEnv *env) {
  PrintTextAndFree(stream, SepListToStrBasic(list, env));
}
void PrintSepListBasic(SepList *list, SymbolEnv *env) { FPrintSepListBasic(stdout, list, env); }

char *AssertionToStrBasic(Assertion *assertion, SymbolEnv *env) {
  return FormatWithPreparedMap(
      env, [&](PrintNameMap *map) { PrepareAssertionPrintNames(assertion, map, env); },
      [&](const PrintNameContext *ctx) { return AssertionTextBasic(assertion, env, ctx); });
}
void FPrintAssertionBasic(FILE *stream, Assertion *assertion, SymbolEnv *env) {
  PrintTextAndFree(stream, AssertionToStrBasic(assertion, env));
}
void PrintAssertionBasic(Assertion *assertion, SymbolEnv *env) {
  FPrintAssertionBasic(stdout, assertion, env);
}

char *AssertionListToStrBasic(AssertionList *list, SymbolEnv *env) {
  return FormatWithPreparedMap(
      env,
      [&](PrintNameMap *map) { FormatPrepareAssertionList(list, map, env); },
      [&](const PrintNameContext *ctx) { return AssertionListTextBasic(list, env, ctx); });
}
void FPrintAssertionListBasic(FILE *stream, AssertionList *list, SymbolEnv *env) {
  PrintTextAndFree(stream, AssertionListToStrBasic(list, env));
}
void PrintAssertionListBasic(AssertionList *list, SymbolEnv *env) {
  FPrintAssertionListBasic(stdout, list, env);
}

char *ReturnStatesToStrBasic(const ReturnStateList *list, SymbolEnv *env) {
  return FormatWithPreparedMap(
      env,
      [&](PrintNameMap *map) { FormatPrepareReturnStates(list, map, env); },
      [&](const PrintNameContext *ctx) { return ReturnStateListTextBasic(list, env, ctx); });
}
void FPrintReturnStatesBasic(FILE *stream, const ReturnStateList *list, SymbolEnv *env) {
  PrintTextAndFree(stream, ReturnStatesToStrBasic(list, env));
}
void PrintReturnStatesBasic(const ReturnStateList *list, SymbolEnv *env) {
  FPrintReturnStatesBasic(stdout, list, env);
}
