/*
 * Turns the checker's internal terms, types, propositions, separation predicates, specifications
 * and assertions into readable text. The text producers call each other recursively, and each
 * returns a heap string that its caller must free, which is mostly done by AppendAndFree as the
 * pieces are joined. The context handed down decides how variables are named, through enclosing
 * binders or a prepared name map. The entry points below supply that context, either a plain one
 * or one built by first walking the whole structure to collect names. The stream variants print
 * the finished string and free it, and the shortest variants do so on stdout.
 */
#include "assertions/inner_format.h"

#include <cstdlib>
#include <cstring>
#include <vector>

#include "SymExec/SymExec/LocalList.h"
#include "assertions/assertion.h"
#include "assertions/binder.h"
#include "assertions/expr_val.h"
#include "assertions/format_support.h"
#include "assertions/func_spec.h"
#include "assertions/poly_type.h"
#include "assertions/print_names.h"
#include "assertions/prop.h"
#include "assertions/spec_instance.h"
#include "assertions/state_list.h"
#include "assertions/user_format.h"
#include "common/diag.h"
#include "common/hashmap.h"
#include "common/list.h"
#include "common/memory.h"
#include "common/settings.h"
#include "compiler/real_lit.h"
#include "frontend/parse_render.h"
#include "frontend/partial_stmt.h"
#include "semantics/env.h"
#include "semantics/nimbratype.h"

namespace {

// Takes ownership of text, so it must be a heap string that nobody else keeps. This is why
// producers return xstrdup copies even for fixed words such as "NULL".
void AppendAndFree(StrBuf *buf, char *text) {
  StrBufAppend(buf, text);
  free(text);
}

// Records the id as a hint before the fatal error, which itself carries no id. Since it does not
// return, callers dereference the variable right after their null check. PropTextInner also hands
// it to FormatAppendPredHead as a callback.
[[noreturn]] void LogicVarNotFound(int32_t id) {
  AddErrorHint("ident %d : not find in env.\n", id);
  FatalSymexecError("Printing logic var failed.");
}

// Matches the exact value only, so one below a limit still prints as a number. A nullptr result
// tells ExprValTextInner to fall back to decimal.
const char *LimitConstantName(uint64_t value) {
  switch (value) {
    case kInnerIntMax:
      return "INT_MAX";
    case kInnerUintMax:
      return "UINT_MAX";
    case kInnerInt64Max:
      return "INT64_MAX";
    case kInnerUint64Max:
      return "UINT64_MAX";
    default:
      return nullptr;
  }
}

// Extern constants whose value is the largest address of the data model.
bool IsAddressLimitName(const char *name) {
  // The comparison is exact and case-sensitive, and a null name is accepted as no match.
  return name != nullptr && (std::strcmp(name, "SIZE_MAX") == 0 ||
                             std::strcmp(name, "PTR_MAX") == 0 ||
                             std::strcmp(name, "ADDR_MAX") == 0);
}

// Values printing as 1 and 2 give "(1, 2)". A null or empty list still gives "()", so
// AppArgsTextInner tests for arguments before calling this.
void AppendExprValList(StrBuf *buf, const ExprValList *list, SymbolEnv *env,
                       const PrintNameContext *ctx) {
  StrBufAppendChar(buf, '(');
  for (const ExprValListNode *n = list != nullptr ? list->head : nullptr; n != nullptr;
       n = n->next) {
    AppendAndFree(buf, ExprValTextInner(n->value, env, ctx));
    if (n->next != nullptr) StrBufAppend(buf, ", ");
  }
  StrBufAppendChar(buf, ')');
}

// An operand of a binary connective that would read ambiguously bare.
bool NeedsParentheses(const Prop *operand) {
  // Binary propositions print without outer parentheses of their own, and the body of a quantifier
  // runs on to the right, so both need wrapping when nested. The unary form already encloses its
  // operand. A null operand stays bare and prints as "NULL".
  return operand != nullptr &&
         (operand->tag == PROP_KIND_BINARY || operand->tag == PROP_KIND_QUANT);
}

void AppendConnectiveOperand(StrBuf *buf, const Prop *operand, SymbolEnv *env,
                             const PrintNameContext *ctx) {
  bool wrap = NeedsParentheses(operand);
  if (wrap) StrBufAppendChar(buf, '(');
  AppendAndFree(buf, PropTextInner(operand, env, ctx));
  if (wrap) StrBufAppendChar(buf, ')');
}

// "NAME[" then, for a non-empty block, one entry a line, two blanks before,
// ";" between and a blank after the last; then "]\n".
template <typename Node, typename Text>
char *BlockText(const char *name, const Node *head, Text &&text) {
  return FormatSectionText(name, head, ";\n", " ", text);
}

void AppendIdNames(StrBuf *buf, const char *title, const BinderGroup *group, SymbolEnv *env,
                   const PrintNameContext *ctx) {
  size_t size = BinderGroupSize(group);
  // An empty group prints nothing at all, not even the title or the line break.
  if (size == 0) return;
  StrBufAppend(buf, title);
  for (size_t i = 0; i < size; ++i) {
    // BinderGroupAt takes a non-const group, hence the cast. The loop only reads the declaration's
    // id, so the caller's group is not changed.
    const BinderDecl *decl = BinderGroupAt(const_cast<BinderGroup *>(group), i);
    AppendAndFree(buf, LogicVarTextInner(decl->id, env, ctx));
    StrBufAppendChar(buf, ' ');
  }
  StrBufAppendChar(buf, '\n');
}

}  // namespace

// ---- Text producers -------------------------------------------------------------

char *LogicVarTextInner(int32_t id, SymbolEnv *env, const PrintNameContext *ctx) {
  // With a prepared context the name map decides everything, and the lookups below are skipped.
  // Otherwise the order is enclosing binders, then types, then functions, then the environment's
  // logic variables, and the first match wins.
  if (FormatIsPrepared(ctx)) return PrintNameOfId(id, env, ctx);
  const LogicVar *var = EnvFindLogicVarById(id, env);
  // The environment entry was fetched first but may be null here, because a declaration in scope
  // is enough to name the id. It is consulted only for the pre-state mark.
  if (const BinderDecl *decl = LexicalScopeFindDecl(ctx != nullptr ? ctx->scope : nullptr, id)) {
    if (var != nullptr && var->pre_state == 1) {
      // A pre-state variable takes its name from the environment entry rather than from the
      // binder. The suffix goes after the one SuffixedName makes, and the intermediate string is
      // freed once xformat has built the new one.
      char *base = SuffixedName(var->name, id);
      char *text = xformat("%s_pre", base);
      free(base);
      return text;
    }
    return SuffixedName(decl->name, id);
  }
  if (const atype *decl = EnvFindAtypeById(id, env)) return SuffixedName(decl->name, id);
  if (const func_info *func = EnvFindFuncInfoById(id, env)) return SuffixedName(func->name, id);
  // A missing variable is an error only at this point, since the id may have belonged to a binder,
  // a type or a function above.
  if (var == nullptr) LogicVarNotFound(id);
  // Extern and projection names are printed as they stand, without going through SuffixedName and
  // without the pre-state ending.
  if (var->category == LOGIC_EXTERN || var->category == LOGIC_PROJ) {
    if (IsAddressLimitName(var->name)) {
      // Address limits print as the fixed-width constant for the configured architecture. SIZE_MAX
      // becomes UINT64_MAX when ParasArch is 64 and UINT_MAX for any other setting.
      return xstrdup(ParasArch == 64 ? "UINT64_MAX" : "UINT_MAX");
    }
    return xstrdup(var->name != nullptr ? var->name : "v");
  }
  char *base = SuffixedName(var->name, id);
  if (var->pre_state != 1) return base;
  char *text = xformat("%s_pre", base);
  free(base);
  return text;
}

// Types printing as T and U with values printing as 1 and 2 give "{T,U}(1, 2)". Each part is left
// out when its list is null or empty, so an application without arguments reads as the bare name
// that the caller has already written.
char *AppArgsTextInner(const PolyTypeList *type_args, const ExprValList *args, SymbolEnv *env,
                       const PrintNameContext *ctx) {
  StrBuf buf = StrBufNew();
  if (type_args != nullptr && type_args->head != nullptr) {
    StrBufAppendChar(&buf, '{');
    for (const PolyTypeListNode *n = type_args->head; n != nullptr; n = n->next) {
      AppendAndFree(&buf, PolyTypeTextInner(n->type, env, ctx));
      if (n->next != nullptr) StrBufAppendChar(&buf, ',');
    }
    StrBufAppendChar(&buf, '}');
  }
  if (args != nullptr && args->head != nullptr) AppendExprValList(&buf, args, env, ctx);
  return StrBufDetach(&buf);
}

// Operators and indexing bring their own parentheses, so operands can be nested without looking at
// precedence. For example, a sum inside a product keeps its grouping because the inner call has
// already enclosed it. A null term prints as "NULL" instead of failing, which also covers null
// operands reached by recursion.
char *ExprValTextInner(const ExprVal *expr, SymbolEnv *env, const PrintNameContext *ctx) {
  if (expr == nullptr) return xstrdup("NULL");
  StrBuf buf = StrBufNew();
  switch (static_cast<ExprValTag>(expr->tag)) {
    case EXPR_VAL_CONST: {
      // The limit name depends on the value alone, so any constant equal to one of the four limits
      // prints by name, whatever its role in the term.
      const char *limit = LimitConstantName(expr->const_value);
      if (limit != nullptr) {
        StrBufAppend(&buf, limit);
      } else {
        StrBufAppendF(&buf, "%llu", static_cast<unsigned long long>(expr->const_value));
      }
      return StrBufDetach(&buf);
    }
    case EXPR_VAL_FLOAT_CONST:
      AppendAndFree(&buf, ExprValFloatText(expr));
      return StrBufDetach(&buf);
    case EXPR_VAL_REAL_LIT:
      AppendAndFree(&buf, RealLitText(expr->real));
      return StrBufDetach(&buf);
    case EXPR_VAL_SIZEOF:
      StrBufAppend(&buf, "sizeof(");
      AppendAndFree(&buf, StoreCTypeToString(expr->size_type, env));
      StrBufAppendChar(&buf, ')');
      return StrBufDetach(&buf);
    case EXPR_VAL_FIELD_ADDR: {
      StrBufAppend(&buf, "&(");
      AppendAndFree(&buf, ExprValTextInner(expr->field_addr.base, env, ctx));
      StrBufAppend(&buf, "->");
      // A field that is unknown or has no name falls back to its number. Field id 7 on a base
      // printing as p gives "&(p->_field_7)".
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
      AppendAndFree(&buf, ExprValTextInner(expr->ptr_offset.base, env, ctx));
      StrBufAppend(&buf, ", ");
      AppendAndFree(&buf, ExprValTextInner(expr->ptr_offset.index, env, ctx));
      StrBufAppend(&buf, ", ");
      AppendAndFree(&buf, StoreCTypeToString(expr->ptr_offset.element, env));
      StrBufAppendChar(&buf, ')');
      return StrBufDetach(&buf);
    case EXPR_VAL_UNOP: {
      // An operator without a spelling prints as "?", so the rest of the term stays readable.
      const char *op = ExprUnopSpelling(expr->unop.op);
      StrBufAppendF(&buf, "(%s ", op != nullptr ? op : "?");
      AppendAndFree(&buf, ExprValTextInner(expr->unop.operand, env, ctx));
      StrBufAppendChar(&buf, ')');
      return StrBufDetach(&buf);
    }
    case EXPR_VAL_BINOP: {
      const char *op = ExprBinopSpelling(expr->binop.op);
      StrBufAppendChar(&buf, '(');
      AppendAndFree(&buf, ExprValTextInner(expr->binop.left, env, ctx));
      StrBufAppendF(&buf, " %s ", op != nullptr ? op : "?");
      AppendAndFree(&buf, ExprValTextInner(expr->binop.right, env, ctx));
      StrBufAppendChar(&buf, ')');
      return StrBufDetach(&buf);
    }
    case EXPR_VAL_APP:
      // A bound reference is resolved through the binders recorded in the context, not through an
      // environment id, so the kind must be tested before LogicVarRefId is used. The bound name is
      // appended without being freed, unlike the string from LogicVarTextInner.
      if (expr->app.ref.kind == LOGIC_REF_BOUND) {
        StrBufAppend(&buf, PrintNameContextBoundValueName(ctx, expr->app.ref));
      } else {
        AppendAndFree(&buf, LogicVarTextInner(static_cast<int32_t>(LogicVarRefId(&expr->app.ref)),
                                              env, ctx));
      }
      AppendAndFree(&buf, AppArgsTextInner(expr->app.type_args, expr->app.args, env, ctx));
      return StrBufDetach(&buf);
    case EXPR_VAL_INDEX:
      StrBufAppendChar(&buf, '(');
      AppendAndFree(&buf, ExprValTextInner(expr->index.list, env, ctx));
      StrBufAppendChar(&buf, '[');
      AppendAndFree(&buf, ExprValTextInner(expr->index.index, env, ctx));
      StrBufAppend(&buf, "])");
      return StrBufDetach(&buf);
    case EXPR_VAL_TIME_COST:
      StrBufAppend(&buf, "__time_cost");
      return StrBufDetach(&buf);
    case EXPR_VAL_STRING_LIT:
      // Null text prints as an empty pair of quotes.
      StrBufAppendF(&buf, "\"%s\"", expr->string_text != nullptr ? expr->string_text : "");
      return StrBufDetach(&buf);
  }
  // Each known tag returns from inside the switch, so only an unknown one gets here. A new term
  // tag needs its own case above.
  FatalInternalError("ExprValTextInner: unknown term tag %u", expr->tag);
}

// Arrows are always enclosed, which keeps their nesting visible: a function from A to a function
// from B to C prints as "(A -> (B -> C))". A null type prints as "!NULL!", which sets it apart
// from the "NULL" of a missing term.
char *PolyTypeTextInner(const PolyType *type, SymbolEnv *env, const PrintNameContext *ctx) {
  if (type == nullptr) return xstrdup("!NULL!");
  StrBuf buf = StrBufNew();
  switch (static_cast<PolyTypeTag>(type->tag)) {
    case POLY_TYPE_ARROW:
      StrBufAppendChar(&buf, '(');
      AppendAndFree(&buf, PolyTypeTextInner(type->arrow.from, env, ctx));
      StrBufAppend(&buf, " -> ");
      AppendAndFree(&buf, PolyTypeTextInner(type->arrow.to, env, ctx));
      StrBufAppendChar(&buf, ')');
      return StrBufDetach(&buf);
    case POLY_TYPE_APP:
      // The pair test must come before the general form, which would otherwise print the product
      // by its head name. The branch reads the first two arguments without checking them, so it
      // relies on FormatIsProdPair accepting only types that have both.
      if (FormatIsProdPair(type, env)) {
        StrBufAppendChar(&buf, '(');
        AppendAndFree(&buf, PolyTypeTextInner(type->args->head->type, env, ctx));
        StrBufAppend(&buf, " * ");
        AppendAndFree(&buf, PolyTypeTextInner(type->args->head->next->type, env, ctx));
        StrBufAppendChar(&buf, ')');
        return StrBufDetach(&buf);
      }
      FormatAppendPolyTypeHead(&buf, type, env, ctx);
      if (type->args != nullptr && type->args->head != nullptr) {
        StrBufAppendChar(&buf, '(');
        for (const PolyTypeListNode *n = type->args->head; n != nullptr; n = n->next) {
          AppendAndFree(&buf, PolyTypeTextInner(n->type, env, ctx));
          // The blank follows each argument, the last one included, so a head printing as F with
          // arguments A and B gives "F(A B )".
          StrBufAppendChar(&buf, ' ');
        }
        StrBufAppendChar(&buf, ')');
      }
      return StrBufDetach(&buf);
    case POLY_TYPE_REF:
      FormatAppendPolyTypeHead(&buf, type, env, ctx);
      return StrBufDetach(&buf);
  }
  // The buffer is released before the fatal call because control does not come back to do it
  // later.
  StrBufFree(&buf);
  FatalSymexecError("Printing Error : poly type %d not found.", static_cast<int>(type->tag));
}

// Only the operands of a binary connective may get extra parentheses, through
// AppendConnectiveOperand. With P, Q and R joined to the left by an operator printing as op, the
// result is "(P op Q) op R". Terms inside comparisons and pointer tests go to ExprValTextInner,
// and a null proposition prints as "NULL".
char *PropTextInner(const Prop *prop, SymbolEnv *env, const PrintNameContext *ctx) {
  if (prop == nullptr) return xstrdup("NULL");
  StrBuf buf = StrBufNew();
  switch (static_cast<PropKind>(prop->tag)) {
    case PROP_KIND_TRUE:
      StrBufAppend(&buf, "prop_true");
      return StrBufDetach(&buf);
    case PROP_KIND_FALSE:
      StrBufAppend(&buf, "prop_false");
      return StrBufDetach(&buf);
    case PROP_KIND_UNARY: {
      const char *op = PropUnarySpelling(prop->unary.op);
      StrBufAppendF(&buf, "%s(", op != nullptr ? op : "?");
      AppendAndFree(&buf, PropTextInner(prop->unary.operand, env, ctx));
      StrBufAppendChar(&buf, ')');
      return StrBufDetach(&buf);
    }
    case PROP_KIND_BINARY: {
      const char *op = PropBinarySpellingInner(prop->binary.op);
      AppendConnectiveOperand(&buf, prop->binary.left, env, ctx);
      StrBufAppendF(&buf, " %s ", op != nullptr ? op : "?");
      AppendConnectiveOperand(&buf, prop->binary.right, env, ctx);
      return StrBufDetach(&buf);
    }
    case PROP_KIND_PTR: {
      const char *op = PropPtrSpelling(prop->ptr.op);
      AppendAndFree(&buf, ExprValTextInner(prop->ptr.term, env, ctx));
      // The spelling is placed after the term with nothing put between them, so any separating
      // blank has to be part of the spelling. The fallback brings its own.
      StrBufAppend(&buf, op != nullptr ? op : " ?");
      return StrBufDetach(&buf);
    }
    case PROP_KIND_COMPARE: {
      const char *op = PropCompareSpelling(prop->compare.op);
      AppendAndFree(&buf, ExprValTextInner(prop->compare.left, env, ctx));
      StrBufAppendF(&buf, " %s ", op != nullptr ? op : "?");
      AppendAndFree(&buf, ExprValTextInner(prop->compare.right, env, ctx));
      return StrBufDetach(&buf);
    }
    case PROP_KIND_QUANT: {
      // The context is copied, so the caller's one stays as it was, and a null context is replaced
      // by a plain one. The copy must outlive inner, which is bound on top of it.
      PrintNameContext outer = ctx != nullptr ? *ctx : FormatPlainContext();
      PrintNameContext inner;
      // Binding has to come first because it supplies fresh_name, used both in the header here and
      // for references to this binder in the body.
      PrintNameContextBind(&inner, &outer, &prop->quant.binder);
      StrBufAppendF(&buf, "%s (%s : ", prop->quant.op == PROP_FORALL ? "forall" : "exists",
                    inner.fresh_name);
      PolyType *type = PolyTypeFromCoreType(prop->quant.binder.type);
      // The binder's type is printed in the outer context, since the variable is not in scope
      // within its own type. The converted type belongs to this case and is freed right after use.
      AppendAndFree(&buf, PolyTypeTextInner(type, env, &outer));
      PolyTypeFree(type);
      StrBufAppend(&buf, "), ");
      AppendAndFree(&buf, PropTextInner(prop->quant.body, env, &inner));
      // Unbinding waits until the body text is complete, because names inside the body are still
      // looked up through inner.
      PrintNameContextUnbind(&inner);
      return StrBufDetach(&buf);
    }
    case PROP_KIND_PRED:
      FormatAppendPredHead(&buf, prop->pred.ref, env, ctx, LogicVarNotFound);
      AppendAndFree(&buf, AppArgsTextInner(prop->pred.type_args, prop->pred.args, env, ctx));
      return StrBufDetach(&buf);
  }
  StrBufFree(&buf);
  FatalSymexecError("Printing Error : proposition %d not found.", static_cast<int>(prop->tag));
}

// A null predicate gives an empty string, unlike terms and propositions, which print "NULL". The
// argument order in each form is address first and C type last, with the value or length between
// them where there is one.
char *SepTextInner(const Sep *sep, SymbolEnv *env, const PrintNameContext *ctx) {
  StrBuf buf = StrBufNew();
  if (sep == nullptr) return StrBufDetach(&buf);
  switch (static_cast<SepKind>(sep->tag)) {
    case SEP_DATA_AT:
      StrBufAppend(&buf, "store(");
      AppendAndFree(&buf, ExprValTextInner(sep->data_at.addr, env, ctx));
      StrBufAppend(&buf, ", ");
      AppendAndFree(&buf, ExprValTextInner(sep->data_at.value, env, ctx));
      StrBufAppend(&buf, ", ");
      AppendAndFree(&buf, StoreCTypeToString(sep->data_at.type, env));
      StrBufAppendChar(&buf, ')');
      return StrBufDetach(&buf);
    // Only permission to the cell is known here, so there is an address and a type but no value to
    // print.
    case SEP_UNDEF_DATA_AT:
      StrBufAppend(&buf, "has_permission(");
      AppendAndFree(&buf, ExprValTextInner(sep->undef_data_at.addr, env, ctx));
      StrBufAppend(&buf, ", ");
      AppendAndFree(&buf, StoreCTypeToString(sep->undef_data_at.type, env));
      StrBufAppendChar(&buf, ')');
      return StrBufDetach(&buf);
    case SEP_ARR:
      StrBufAppend(&buf, "Arr ");
      AppendAndFree(&buf, ExprValTextInner(sep->arr.addr, env, ctx));
      StrBufAppendChar(&buf, ' ');
      AppendAndFree(&buf, ExprValTextInner(sep->arr.length, env, ctx));
      StrBufAppendChar(&buf, ' ');
      AppendAndFree(&buf, ExprValTextInner(sep->arr.value, env, ctx));
      StrBufAppendChar(&buf, ' ');
      AppendAndFree(&buf, StoreCTypeToString(sep->arr.element, env));
      return StrBufDetach(&buf);
    case SEP_PRED: {
      // The predicate keeps the name the environment gives it.
      int32_t id = static_cast<int32_t>(LogicVarRefId(&sep->pred.ref));
      const LogicVar *var = EnvFindLogicVarById(id, env);
      if (var == nullptr) LogicVarNotFound(id);
      StrBufAppend(&buf, var->name != nullptr ? var->name : "v");
      StrBufAppendChar(&buf, ' ');
      AppendAndFree(&buf, AppArgsTextInner(sep->pred.type_args, sep->pred.args, env, ctx));
      return StrBufDetach(&buf);
    }
  }
  StrBufFree(&buf);
  FatalSymexecError("Printing Error : separation %d not found.", static_cast<int>(sep->tag));
}

char *ExistListTextInner(const IdList *ids, SymbolEnv *env, const PrintNameContext *ctx) {
  StrBuf buf = StrBufNew();
  // A null list gives an empty string, so an assertion without existentials has no "EX" line.
  // Otherwise each name is followed by a blank and the line is closed.
  if (ids == nullptr) return StrBufDetach(&buf);
  StrBufAppend(&buf, "EX ");
  for (const IdList *n = ids; n != nullptr; n = n->next) {
    AppendAndFree(&buf, LogicVarTextInner(static_cast<int32_t>(n->id), env, ctx));
    StrBufAppendChar(&buf, ' ');
  }
  StrBufAppendChar(&buf, '\n');
  return StrBufDetach(&buf);
}

// The list pointer is itself the first node, so a null list simply means an empty block.
char *PropListTextInner(const PropList *list, SymbolEnv *env, const PrintNameContext *ctx) {
  return BlockText("PROP", list,
                   [&](const PropList *n) { return PropTextInner(n->prop, env, ctx); });
}

char *LocalEntryTextInner(const LocalListEntry *entry, SymbolEnv *env,
                          const PrintNameContext *ctx) {
  StrBuf buf = StrBufNew();
  if (entry == nullptr) return StrBufDetach(&buf);
  switch (static_cast<LocalBindingKind>(entry->kind)) {
    case T_LOCAL_PLAIN: {
      // Plain locals are named through the environment, with "?" when the variable is unknown or
      // unnamed.
      const ProgVar *var = EnvFindProgVarById(entry->id, env);
      StrBufAppendF(&buf, "Temp %s ", var != nullptr && var->name != nullptr ? var->name : "?");
      break;
    }
    // Both assembly kinds share one layout and differ only in the leading word. Their name is
    // stored in the entry itself, so no environment lookup is needed.
    case T_ASM_VALUE:
    case T_ASM_MEM:
      StrBufAppendF(&buf, "%s %s ", entry->kind == T_ASM_VALUE ? "AsmValue" : "AsmMem",
                    entry->asm_name != nullptr ? entry->asm_name : "?");
      break;
    default:
      StrBufFree(&buf);
      FatalInternalError("LocalEntryTextInner: unknown binding kind %d", entry->kind);
  }
  // Each accepted kind breaks out of the switch with its prefix written, and the bound value is
  // added once here.
  AppendAndFree(&buf, ExprValTextInner(entry->value, env, ctx));
  return StrBufDetach(&buf);
}

// Here the nodes hang off a wrapper object, so the null test is needed before its head can be
// read. A null wrapper prints like an empty list.
char *LocalListTextInner(const LocalList *list, SymbolEnv *env, const PrintNameContext *ctx) {
  return BlockText("LOCAL", list != nullptr ? list->head : nullptr,
                   [&](const LocalListEntry *e) { return LocalEntryTextInner(e, env, ctx); });
}

char *SepListTextInner(const SepList *list, SymbolEnv *env, const PrintNameContext *ctx) {
  return BlockText("SEP", list, [&](const SepList *n) { return SepTextInner(n->sep, env, ctx); });
}

char *FPSpecTextInner(const FPSpec *spec, SymbolEnv *env, const PrintNameContext *ctx) {
  StrBuf buf = StrBufNew();
  if (spec == nullptr) return StrBufDetach(&buf);
  switch (static_cast<FPSpecKind>(spec->kind)) {
    case FP_SPEC_PRED: {
      // Three sources of names are tried in order: the context's binders for a bound reference,
      // the prepared map, and finally the environment. The last one gives the plain name without
      // an id suffix, which differs from what LogicVarTextInner does for ordinary variables.
      if (spec->pred.ref.kind == LOGIC_REF_BOUND) {
        StrBufAppend(&buf, PrintNameContextBoundValueName(ctx, spec->pred.ref));
      } else {
        int32_t id = static_cast<int32_t>(LogicVarRefId(&spec->pred.ref));
        if (FormatIsPrepared(ctx)) {
          AppendAndFree(&buf, PrintNameOfId(id, env, ctx));
        } else {
          const LogicVar *var = EnvFindLogicVarById(id, env);
          if (var == nullptr) LogicVarNotFound(id);
          StrBufAppend(&buf, var->name != nullptr ? var->name : "v");
        }
      }
      StrBufAppendChar(&buf, ' ');
      AppendAndFree(&buf, AppArgsTextInner(spec->pred.type_args, spec->pred.args, env, ctx));
      return StrBufDetach(&buf);
    }
    case FP_SPEC_FUNC:
      // The function form builds a complete string of its own, so the still empty buffer is
      // dropped first.
      StrBufFree(&buf);
      return FPSpecFuncToStr(spec, env, ctx);
  }
  StrBufFree(&buf);
  FatalInternalError("FPSpecTextInner: unknown specification kind %u", spec->kind);
}

// Two entries printing as A and B give "FP_SPEC[", then A and B on indented lines with a comma
// after A, then " ]". An empty list gives an empty string with no brackets, unlike the PROP, LOCAL
// and SEP blocks, which print their name even when empty.
char *FPSpecListTextInner(const FPSpecList *list, SymbolEnv *env, const PrintNameContext *ctx) {
  StrBuf buf = StrBufNew();
  if (list == nullptr || list->head == nullptr) return StrBufDetach(&buf);
  StrBufAppend(&buf, "FP_SPEC[\n  ");
  for (const FPSpecListNode *n = list->head; n != nullptr; n = n->next) {
    AppendAndFree(&buf, FPSpecTextInner(n->spec, env, ctx));
    if (n->next != nullptr) StrBufAppend(&buf, ",\n  ");
  }
  StrBufAppend(&buf, " ]\n");
  return StrBufDetach(&buf);
}

// Variant used for assertion bodies. The first entry follows the bracket directly, each entry ends
// its own line without a comma, and the closing bracket stands alone on the last line.
char *FPSpecListBlockTextInner(const FPSpecList *list, SymbolEnv *env,
                               const PrintNameContext *ctx) {
  StrBuf buf = StrBufNew();
  if (list == nullptr || list->head == nullptr) return StrBufDetach(&buf);
  StrBufAppend(&buf, "FP_SPEC[");
  for (const FPSpecListNode *n = list->head; n != nullptr; n = n->next) {
    AppendAndFree(&buf, FPSpecTextInner(n->spec, env, ctx));
    StrBufAppendChar(&buf, '\n');
  }
  StrBufAppend(&buf, "]\n");
  return StrBufDetach(&buf);
}

char *AssertionTextInner(Assertion *assertion, SymbolEnv *env, const PrintNameContext *ctx) {
  if (assertion == nullptr) return xstrdup("NULL");
  PrintNameContext outer = ctx != nullptr ? *ctx : FormatPlainContext();
  // The frame makes the assertion's existentials visible as binders on top of the caller's scope,
  // and scoped combines it with the caller's name map. Both live on the stack and refer to data
  // owned elsewhere, so they must not be kept beyond this call.
  LexicalScope frame;
  LexicalScopeInitGroup(&frame, &assertion->exist_list, outer.scope);
  PrintNameContext scoped;
  PrintNameContextInit(&scoped, outer.map, &frame);
  StrBuf buf = StrBufNew();
  // State names and given variables are left out of JSON output. The given variables are printed
  // with the outer context because they are not among the existentials of this frame.
  if (JsonOutput == 0) {
    FormatAppendStateNames(&buf, assertion);
    AppendIdNames(&buf, "GIVEN ", &assertion->given_vars, env, &outer);
  }
  AppendIdNames(&buf, "EX ", &assertion->exist_list, env, &scoped);
  AppendAndFree(&buf, PropListTextInner(assertion->prop_list, env, &scoped));
  AppendAndFree(&buf, LocalListTextInner(assertion->local_list, env, &outer));
  AppendAndFree(&buf, SepListTextInner(assertion->sep_list, env, &outer));
  AppendAndFree(&buf, FPSpecListTextInner(assertion->fp_spec_list, env, &scoped));
  return StrBufDetach(&buf);
}

// Shorter form without state names or given variables. It opens no scope for the existentials, so
// their names are resolved by whatever context the caller passes, which is a plain one at both
// call sites here.
char *AssertionBodyTextInner(Assertion *assertion, SymbolEnv *env, const PrintNameContext *ctx) {
  if (assertion == nullptr) return xstrdup("NULL");
  StrBuf buf = StrBufNew();
  // BinderGroupIdList hands over a list that this function must free, which is done as soon as the
  // names are written.
  IdList *ids = BinderGroupIdList(&assertion->exist_list);
  AppendAndFree(&buf, ExistListTextInner(ids, env, ctx));
  IdListFree(ids);
  AppendAndFree(&buf, PropListTextInner(assertion->prop_list, env, ctx));
  AppendAndFree(&buf, LocalListTextInner(assertion->local_list, env, ctx));
  AppendAndFree(&buf, SepListTextInner(assertion->sep_list, env, ctx));
  AppendAndFree(&buf, FPSpecListBlockTextInner(assertion->fp_spec_list, env, ctx));
  return StrBufDetach(&buf);
}

// Supplies the two callbacks that FormatReturnStates uses for values and for assertions. Both
// capture the same environment and context, so a returned value and its state use consistent
// names.
char *ReturnStateListTextInner(const ReturnStateList *list, SymbolEnv *env,
                               const PrintNameContext *ctx) {
  return FormatReturnStates(
      list, [&](const ExprVal *value) { return ExprValTextInner(value, env, ctx); },
      [&](Assertion *a) { return AssertionTextInner(a, env, ctx); });
}

// Prints a function specification by first rebuilding it as a user-level annotation tree and then
// rendering that tree. A null or predicate specification gives an empty string.
char *FPSpecFuncToStr(const FPSpec *spec, SymbolEnv *env, const PrintNameContext *ctx) {
  if (spec == nullptr || spec->kind == FP_SPEC_PRED) return xstrdup("");
  HashMap *map = ReconMapNew();
  ParsedAssertion *tree = FPSpecToUserAnnot(spec, map, env, ctx);
  char *text = ParsedAssertionToString(tree);
  // The text is still returned after the tree and then the map are freed, so it must not point
  // into either of them.
  ParsedAssertionFree(tree);
  HashMapFree(map);
  // Callers free the result, so a null rendering is replaced by an allocated empty string.
  return text != nullptr ? text : xstrdup("");
}

// ---- Entry points: plain names --------------------------------------------------

#define ORVO_PLAIN(call)                \
  PrintNameContext ctx = FormatPlainContext(); \
  return call

// The macro declares a local context and returns the call's result, so it has to be the only
// statement of the body. The context may die on return because the result is a separate heap
// string.
char *ExprValToStrInner(const ExprVal *expr, SymbolEnv *env) {
  ORVO_PLAIN(ExprValTextInner(expr, env, &ctx));
}
void FPrintExprValInner(FILE *stream, const ExprVal *expr, SymbolEnv *env) {
  PrintTextAndFree(stream, ExprValToStrInner(expr, env));
}
void PrintExprValInner(const ExprVal *expr, SymbolEnv *env) {
  FPrintExprValInner(stdout, expr, env);
}

// Goes straight to AppendExprValList, so an empty or null list prints as "()" here, while
// FPrintAppArgsInner prints nothing for it.
void FPrintExprValListInner(FILE *stream, const ExprValList *list, SymbolEnv *env) {
  PrintNameContext ctx = FormatPlainContext();
  StrBuf buf = StrBufNew();
  AppendExprValList(&buf, list, env, &ctx);
  PrintTextAndFree(stream, StrBufDetach(&buf));
}
void PrintExprValListInner(const ExprValList *list, SymbolEnv *env) {
  FPrintExprValListInner(stdout, list, env);
}

char *LogicVarToStrInner(int32_t id, SymbolEnv *env) {
  ORVO_PLAIN(LogicVarTextInner(id, env, &ctx));
}
void FPrintLogicVarInner(FILE *stream, int32_t id, SymbolEnv *env) {
  PrintTextAndFree(stream, LogicVarToStrInner(id, env));
}
void PrintLogicVarInner(int32_t id, SymbolEnv *env) { FPrintLogicVarInner(stdout, id, env); }

// Writes only a colon and the type, so the caller has to print the variable's name beforehand. An
// unknown id is fatal, and the check comes before anything reaches the stream.
void FPrintLogicVarTypeInner(FILE *stream, int32_t id, SymbolEnv *env) {
  LogicVar *var = EnvFindLogicVarById(id, env);
  if (var == nullptr) FatalSymexecError("Printing logic var type failed: ident %d not found.", id);
  // The converted type is owned here and freed after printing. The variable's own core type is
  // merely read and stays with the variable.
  PolyType *type = PolyTypeFromCoreType(LogicVarCoreType(var));
  fputs(" : ", stream);
  PrintTextAndFree(stream, PolyTypeToStrInner(type, env));
  PolyTypeFree(type);
}

char *PolyTypeToStrInner(const PolyType *type, SymbolEnv *env) {
  ORVO_PLAIN(PolyTypeTextInner(type, env, &ctx));
}
void FPrintPolyTypeInner(FILE *stream, const PolyType *type, SymbolEnv *env) {
  PrintTextAndFree(stream, PolyTypeToStrInner(type, env));
}
void PrintPolyTypeInner(const PolyType *type, SymbolEnv *env) {
  FPrintPolyTypeInner(stdout, type, env);
}

void FPrintAppArgsInner(FILE *stream, const PolyTypeList *type_args, const ExprValList *args,
                        SymbolEnv *env) {
  PrintNameContext ctx = FormatPlainContext();
  PrintTextAndFree(stream, AppArgsTextInner(type_args, args, env, &ctx));
}

char *PropToStrInner(const Prop *prop, SymbolEnv *env) {
  ORVO_PLAIN(PropTextInner(prop, env, &ctx));
}
void FPrintPropInner(FILE *stream, const Prop *prop, SymbolEnv *env) {
  PrintTextAndFree(stream, PropToStrInner(prop, env));
}
void PrintPropInner(const Prop *prop, SymbolEnv *env) { FPrintPropInner(stdout, prop, env); }

char *SepToStrInner(const Sep *sep, SymbolEnv *env) { ORVO_PLAIN(SepTextInner(sep, env, &ctx)); }
void FPrintSepInner(FILE *stream, const Sep *sep, SymbolEnv *env) {
  PrintTextAndFree(stream, SepToStrInner(sep, env));
}
void PrintSepInner(const Sep *sep, SymbolEnv *env) { FPrintSepInner(stdout, sep, env); }

// A null list produces an empty string, without the "EX" word or a line break.
void FPrintExistListInner(FILE *stream, const IdList *ids, SymbolEnv *env) {
  PrintNameContext ctx = FormatPlainContext();
  PrintTextAndFree(stream, ExistListTextInner(ids, env, &ctx));
}
void PrintExistListInner(const IdList *ids, SymbolEnv *env) {
  FPrintExistListInner(stdout, ids, env);
}

void FPrintLocalEntryInner(FILE *stream, const LocalListEntry *entry, SymbolEnv *env) {
  PrintNameContext ctx = FormatPlainContext();
  PrintTextAndFree(stream, LocalEntryTextInner(entry, env, &ctx));
}
void FPrintLocalListInner(FILE *stream, const LocalList *list, SymbolEnv *env) {
  PrintNameContext ctx = FormatPlainContext();
  PrintTextAndFree(stream, LocalListTextInner(list, env, &ctx));
}
void PrintLocalListInner(const LocalList *list, SymbolEnv *env) {
  FPrintLocalListInner(stdout, list, env);
}

void FPrintFPSpecInner(FILE *stream, const FPSpec *spec, SymbolEnv *env) {
  PrintNameContext ctx = FormatPlainContext();
  PrintTextAndFree(stream, FPSpecTextInner(spec, env, &ctx));
}
void PrintFPSpecInner(const FPSpec *spec, SymbolEnv *env) { FPrintFPSpecInner(stdout, spec, env); }
// Comma-separated layout, as used inside full assertions. FPrintFPSpecListBlockInner prints the
// same list in the layout of assertion bodies.
void FPrintFPSpecListInner(FILE *stream, const FPSpecList *list, SymbolEnv *env) {
  PrintNameContext ctx = FormatPlainContext();
  PrintTextAndFree(stream, FPSpecListTextInner(list, env, &ctx));
}
void FPrintFPSpecListBlockInner(FILE *stream, const FPSpecList *list, SymbolEnv *env) {
  PrintNameContext ctx = FormatPlainContext();
  PrintTextAndFree(stream, FPSpecListBlockTextInner(list, env, &ctx));
}

void FPrintAssertionBodyInner(FILE *stream, Assertion *assertion, SymbolEnv *env) {
  PrintNameContext ctx = FormatPlainContext();
  PrintTextAndFree(stream, AssertionBodyTextInner(assertion, env, &ctx));
}
void PrintAssertionBodyInner(Assertion *assertion, SymbolEnv *env) {
  FPrintAssertionBodyInner(stdout, assertion, env);
}
// Each body is written to the stream as soon as it is ready. The extra line break goes between
// bodies only, so a list of three gets two of them and an empty list prints nothing.
void FPrintAssertionBodiesInner(FILE *stream, AssertionList *list, SymbolEnv *env) {
  for (AssertionList *n = list; n != nullptr; n = n->next) {
    FPrintAssertionBodyInner(stream, n->assertion, env);
    if (n->next != nullptr) fputs("\n", stream);
  }
}

#undef ORVO_PLAIN

// ---- Entry points: prepared names -----------------------------------------------

char *PropListToStrInner(PropList *list, SymbolEnv *env) {
  return FormatWithPreparedMap(
      env,
      [&](PrintNameMap *map) { FormatPrepareBorrowedLists(list, nullptr, map, env); },
      [&](const PrintNameContext *ctx) { return PropListTextInner(list, env, ctx); });
}
void FPrintPropListInner(FILE *stream, PropList *list, SymbolEnv *env) {
  PrintTextAndFree(stream, PropListToStrInner(list, env));
}
void PrintPropListInner(PropList *list, SymbolEnv *env) { FPrintPropListInner(stdout, list, env); }

// Mirror of PropListToStrInner, with the proposition list as the absent argument. Printing the two
// lists separately therefore uses two independent name maps.
char *SepListToStrInner(SepList *list, SymbolEnv *env) {
  return FormatWithPreparedMap(
      env,
      [&](PrintNameMap *map) { FormatPrepareBorrowedLists(nullptr, list, map, env); },
      [&](const PrintNameContext *ctx) { return SepListTextInner(list, env, ctx); });
}
void FPrintSepListInner(FILE *stream, SepList *list, SymbolEnv *env) {
  PrintTextAndFree(stream, SepListToStrInner(list, env));
}
void PrintSepListInner(SepList *list, SymbolEnv *env) { FPrintSepListInner(stdout, list, env); }

// Names are prepared over the whole assertion before any text is made, so its propositions, locals
// and separation predicates share one map. FPrintAssertionBodyInner works with plain names
// instead, so the two outputs may name the same variable differently.
char *AssertionToStrInner(Assertion *assertion, SymbolEnv *env) {
  return FormatWithPreparedMap(
      env, [&](PrintNameMap *map) { PrepareAssertionPrintNames(assertion, map, env); },
      [&](const PrintNameContext *ctx) { return AssertionTextInner(assertion, env, ctx); });
}
void FPrintAssertionInner(FILE *stream, Assertion *assertion, SymbolEnv *env) {
  PrintTextAndFree(stream, AssertionToStrInner(assertion, env));
}
void PrintAssertionInner(Assertion *assertion, SymbolEnv *env) {
  FPrintAssertionInner(stdout, assertion, env);
}

// One map is prepared for the entire list, so names are settled across all its assertions rather
// than one by one. A line break separates neighbours, and nothing is added after the last.
char *AssertionListToStrInner(AssertionList *list, SymbolEnv *env) {
  return FormatWithPreparedMap(
      env,
      [&](PrintNameMap *map) { FormatPrepareAssertionList(list, map, env); },
      [&](const PrintNameContext *ctx) {
        StrBuf buf = StrBufNew();
        for (AssertionList *n = list; n != nullptr; n = n->next) {
          AppendAndFree(&buf, AssertionTextInner(n->assertion, env, ctx));
          if (n->next != nullptr) StrBufAppendChar(&buf, '\n');
        }
        return StrBufDetach(&buf);
      });
}
void FPrintAssertionListInner(FILE *stream, AssertionList *list, SymbolEnv *env) {
  PrintTextAndFree(stream, AssertionListToStrInner(list, env));
}
void PrintAssertionListInner(AssertionList *list, SymbolEnv *env) {
  FPrintAssertionListInner(stdout, list, env);
}

// Prints a specification by instantiating it first, so that its binders become named declarations
// and the pre- and postconditions become ordinary assertion lists. A null specification prints as
// "NULL" without creating an instance.
void FPrintFuncSpecInner(FILE *stream, const FuncSpec *spec, SymbolEnv *env) {
  if (spec == nullptr) {
    fputs("NULL", stream);
    return;
  }
  FuncSpecInstance instance;
  FuncSpecInstantiate(&instance, spec, env);
  StrBuf buf = StrBufNew();
  StrBufAppend(&buf, "WithT: ");
  // Type binders and then value binders go on one line by their declared names. With A in the
  // first group and x in the second, the line reads "WithT: A With: x Require:".
  for (size_t i = 0; i < BinderGroupSize(&instance.type_group); ++i) {
    StrBufAppendF(&buf, "%s ", BinderGroupAt(&instance.type_group, i)->name);
  }
  StrBufAppend(&buf, "With: ");
  for (size_t i = 0; i < BinderGroupSize(&instance.with_group); ++i) {
    StrBufAppendF(&buf, "%s ", BinderGroupAt(&instance.with_group, i)->name);
  }
  StrBufAppend(&buf, "Require:\n");
  // The precondition and the postcondition are each printed through their own prepared map, so
  // names are chosen for the two parts separately.
  AppendAndFree(&buf, AssertionListToStrInner(instance.require, env));
  StrBufAppend(&buf, "Ensure:\n");
  AppendAndFree(&buf, AssertionListToStrInner(instance.ensure, env));
  StrBufAppend(&buf, "ret_value: ");
  // The kind is read from the original specification, while the expression or binder to print
  // comes from the instance.
  switch (static_cast<SpecReturnKind>(spec->post.ret.kind)) {
    case SPEC_RETURN_NONE:
      StrBufAppend(&buf, "void");
      break;
    case SPEC_RETURN_EXPR:
      AppendAndFree(&buf, ExprValToStrInner(instance.ret, env));
      break;
    case SPEC_RETURN_VALUE: {
      // The result is named by the first declaration in the return group. An empty group or a
      // missing name prints as "?".
      const BinderDecl *decl = BinderGroupSize(&instance.return_group) > 0
                                   ? BinderGroupAt(&instance.return_group, 0)
                                   : nullptr;
      StrBufAppend(&buf, decl != nullptr && decl->name != nullptr ? decl->name : "?");
      break;
    }
    default:
      StrBufFree(&buf);
      FatalInternalError("FPrintFuncSpecInner: unknown return kind %u", spec->post.ret.kind);
  }
  StrBufAppendChar(&buf, '\n');
  // The instance owns the names and assertions used above, so it is freed only after the last of
  // them has been written into the buffer.
  FuncSpecInstanceFree(&instance);
  PrintTextAndFree(stream, StrBufDetach(&buf));
}

void PrintFuncSpecInner(const FuncSpec *spec, SymbolEnv *env) {
  FPrintFuncSpecInner(stdout, spec, env);
}

// All return states are prepared together in one map before printing, so the returned values and
// their assertions agree on names.
char *ReturnStatesToStrInner(ReturnStateList *list, SymbolEnv *env) {
  return FormatWithPreparedMap(
      env,
      [&](PrintNameMap *map) { FormatPrepareReturnStates(list, map, env); },
      [&](const PrintNameContext *ctx) { return ReturnStateListTextInner(list, env, ctx); });
}
void FPrintReturnStatesInner(FILE *stream, ReturnStateList *list, SymbolEnv *env) {
  PrintTextAndFree(stream, ReturnStatesToStrInner(list, env));
}
void PrintReturnStatesInner(ReturnStateList *list, SymbolEnv *env) {
  FPrintReturnStatesInner(stdout, list, env);
}

char *InvariantCaseStatesToStrInner(const InvCase *cases, SymbolEnv *env) {
  PrintNameContext ctx = FormatPlainContext();
  StrBuf buf = StrBufNew();
  // One flag spans all three loops, so the separator also appears where one group or case ends and
  // the next begins. Groups holding two assertions and one assertion give three bodies with two
  // separators.
  bool first = true;
  for (const InvCase *c = cases; c != nullptr; c = c->next) {
    for (const BranchGroupList *g = c->states; g != nullptr; g = g->next) {
      // A list node may carry no group. It is skipped without touching the flag, so it leaves no
      // stray blank line.
      if (g->group == nullptr) continue;
      for (AssertionList *n = g->group->list; n != nullptr; n = n->next) {
        if (!first) StrBufAppendChar(&buf, '\n');
        first = false;
        AppendAndFree(&buf, AssertionBodyTextInner(n->assertion, env, &ctx));
      }
    }
  }
  return StrBufDetach(&buf);
}
void FPrintInvariantCaseStatesInner(FILE *stream, const InvCase *cases, SymbolEnv *env) {
  PrintTextAndFree(stream, InvariantCaseStatesToStrInner(cases, env));
}
void PrintInvariantCaseStatesInner(const InvCase *cases, SymbolEnv *env) {
  FPrintInvariantCaseStatesInner(stdout, cases, env);
}

// A null tuple is treated as three null lists, so the rules and headings are still printed. Each
// list goes through its own call and therefore gets its own name map, which means names are not
// coordinated between the normal, break and continue parts.
void FPrintAsrtTupleInner(FILE *stream, const AsrtTuple *tuple, SymbolEnv *env) {
  static const char kRule[] = "----------------------------------------------------\n";
  fputs(kRule, stream);
  fputs("---------Assertion normal---------------\n", stream);
  FPrintAssertionListInner(stream, tuple != nullptr ? tuple->normal : nullptr, env);
  fputs("---------Assertion break----------------\n", stream);
  FPrintAssertionListInner(stream, tuple != nullptr ? tuple->break_list : nullptr, env);
  fputs("---------Assertion continue-------------\n", stream);
  FPrintAssertionListInner(stream, tuple != nullptr ? tuple->continue_list : nullptr, env);
  fputs(kRule, stream);
}
void PrintAsrtTupleInner(const AsrtTuple *tuple, SymbolEnv *env) {
  FPrintAsrtTupleInner(stdout, tuple, env);
}
