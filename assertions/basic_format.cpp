/*
 * Turns symbolic-execution terms, types, bindings and specifications into text in the basic
 * notation. Producers hand back new strings, which callers move into a StrBuf with
 * StrBufAppendOwned or free, and some return null for "nothing to show". Terms recurse through
 * ExprValTextBasic; a free symbol goes on to LogicVarTextBasic, where the LocalList decides
 * whether it reads as a program variable's address. The table kBasicSpellings passes these
 * producers and the fixed spellings to the shared format code. The printers to a stream build a
 * plain-name context first and then run the same producers.
 */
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

// Records the id as a hint before raising the fatal error. It does not return, so the caller may
// use the variable after its null check.
[[noreturn]] void LogicVarNotFound(int32_t id) {
  AddErrorHint("ident %d : not find in env.\n", id);
  FatalSymexecError("Printing logic var failed.\n");
}

// The id of a term that is a bare free variable (no arguments), or -1.
int64_t BareVariableId(const ExprVal *expr) {
  // Free references carry an id. A bound one carries a binder index, which could equal an
  // unrelated id by number, so it is ruled out here.
  if (expr == nullptr || expr->tag != EXPR_VAL_APP || expr->app.ref.kind != LOGIC_REF_FREE) {
    return -1;
  }
  // An application such as f(x) is not bare: accepting it would let the id of f stand for the
  // whole term.
  if (!PolyTypeListIsEmpty(expr->app.type_args) || !ExprValListIsEmpty(expr->app.args)) return -1;
  return static_cast<int64_t>(LogicVarRefId(&expr->app.ref));
}

// A null or empty text reads as nothing.
char *NullWhenEmpty(char *text) {
  // Takes over the text: it is either freed here or handed back. Callers can then test for null
  // alone.
  if (text != nullptr && text[0] == '\0') {
    free(text);
    return nullptr;
  }
  return text;
}

}  // namespace

// ---- Text producers -------------------------------------------------------------

char *LocalAddressTextBasic(LocalList *locals, SymbolEnv *env, int32_t id) {
  // Callers with no bindings to consult pass null, and then no id counts as an address.
  if (locals == nullptr) return nullptr;
  for (const LocalListEntry *e = locals->head; e != nullptr; e = e->next) {
    // The match is on the binding's value, not on its own id: a binding of program variable 7 to
    // the bare variable 42 answers for id 42 and prints the name of 7.
    if (e->kind != T_LOCAL_PLAIN || BareVariableId(e->value) != static_cast<int64_t>(id)) {
      continue;
    }
    // A program variable without a name does not end the search, since a later binding with the
    // same value may still supply one.
    const ProgVar *var = EnvFindProgVarById(e->id, env);
    if (var != nullptr && var->name != nullptr) return xformat("&%s", var->name);
  }
  return nullptr;
}

// Tries the sources in a fixed order and takes the first hit: address, prepared name, enclosing
// binder, atype, function, logic variable. An id found in none of them is fatal. The caller frees
// the result.
char *LogicVarTextBasic(int32_t id, SymbolEnv *env, LocalList *locals,
                        const PrintNameContext *ctx) {
  // Before the prepared name: an address shows as one in every mode.
  if (char *address = LocalAddressTextBasic(locals, env, id)) {
    // xformat copies the address into the new text, so the first string is released here.
    char *text = xformat("(%s)", address);
    free(address);
    return text;
  }
  // In prepared mode the name table answers alone; none of the scope or environment lookups below
  // run.
  if (FormatIsPrepared(ctx)) return PrintNameOfId(id, env, ctx);
  // A binder in scope comes before an environment symbol with the same id, and it prints under its
  // plain name. The context itself may be null.
  if (const BinderDecl *decl = LexicalScopeFindDecl(ctx != nullptr ? ctx->scope : nullptr, id)) {
    return xstrdup(decl->name != nullptr ? decl->name : "v");
  }
  if (const atype *decl = EnvFindAtypeById(id, env)) return SuffixedName(decl->name, id);
  if (const func_info *func = EnvFindFuncInfoById(id, env)) return SuffixedName(func->name, id);
  const LogicVar *var = EnvFindLogicVarById(id, env);
  // Has to follow all other lookups, because an id known as a binder, atype or function need not
  // be a logic variable.
  if (var == nullptr) LogicVarNotFound(id);
  // These two categories print the bare name, without the id and without the pre-state mark.
  if (var->category == LOGIC_EXTERN || var->category == LOGIC_PROJ) {
    return xstrdup(var->name != nullptr ? var->name : "v");
  }
  // A pre-state variable named x prints as "x@pre", without its id.
  if (var->pre_state == 1) return xformat("%s@pre", var->name != nullptr ? var->name : "v");
  return SuffixedName(var->name, id);
}

// Unlike LogicVarTextBasic this ignores scopes and bindings in plain mode and adds no id. It
// reports an unknown symbol by returning null, so that BasicPredHead and BasicPredAtom can raise
// an error that says what was being printed.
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
  // A symbol that exists but has no name reads "v", which keeps it distinct from the null of an
  // unknown one.
  return xstrdup(name != nullptr ? name : "v");
}

char *AppArgsTextBasic(const PolyTypeList *type_args, const ExprValList *args, SymbolEnv *env,
                       LocalList *locals, const PrintNameContext *ctx) {
  // Type arguments are not listed, yet they count here: a symbol with type arguments alone still
  // gets its parentheses.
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

// Renders a term recursively, passing the same locals and context down, so an address or a
// prepared name reads alike at every depth. Each case returns its detached buffer, and the code
// after the switch is reached just for a tag outside the enumeration.
char *ExprValTextBasic(const ExprVal *expr, SymbolEnv *env, LocalList *locals,
                       const PrintNameContext *ctx) {
  if (expr == nullptr) return xstrdup("NULL");
  StrBuf buf = StrBufNew();
  switch (static_cast<ExprValTag>(expr->tag)) {
    case EXPR_VAL_CONST:
      // Constants print as unsigned: 64 one bits read 18446744073709551615, not -1.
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
        // An unknown field still prints, by its id: field 12 of p gives "&(p->_field_12)".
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
      // An operator without a spelling shows as "?" instead of stopping the printout.
      StrBufAppendF(&buf, "(%s ", op != nullptr ? op : "?");
      StrBufAppendOwned(&buf, ExprValTextBasic(expr->unop.operand, env, locals, ctx));
      StrBufAppendChar(&buf, ')');
      return StrBufDetach(&buf);
    }
    case EXPR_VAL_BINOP: {
      const char *op = ExprBinopSpelling(expr->binop.op);
      // Every binary term brings its own parentheses, so nesting shows without precedence rules: a
      // + b * c prints as "(a + (b * c))".
      StrBufAppendChar(&buf, '(');
      StrBufAppendOwned(&buf, ExprValTextBasic(expr->binop.left, env, locals, ctx));
      StrBufAppendF(&buf, " %s ", op != nullptr ? op : "?");
      StrBufAppendOwned(&buf, ExprValTextBasic(expr->binop.right, env, locals, ctx));
      StrBufAppendChar(&buf, ')');
      return StrBufDetach(&buf);
    }
    case EXPR_VAL_APP:
      if (expr->app.ref.kind == LOGIC_REF_BOUND) {
        // The name belongs to the context and is copied in, not freed. A bound reference has no id
        // to look up in the environment, so the context's binders must name it.
        StrBufAppend(&buf, PrintNameContextBoundValueName(ctx, expr->app.ref));
      } else {
        StrBufAppendOwned(
            &buf, LogicVarTextBasic(static_cast<int32_t>(LogicVarRefId(&expr->app.ref)), env,
                                    locals, ctx));
      }
      // With a head that prints as f and the arguments 1 and 2 this gives "f(1, 2)". Without
      // arguments AppArgsTextBasic returns null, and StrBufAppendOwned has to accept that as
      // nothing.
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
      // A missing text prints as an empty literal, "".
      StrBufAppendF(&buf, "\"%s\"", expr->string_text != nullptr ? expr->string_text : "");
      return StrBufDetach(&buf);
  }
  // The buffer is released first because the fatal call does not come back.
  StrBufFree(&buf);
  FatalInternalError("ExprValTextBasic: unknown term tag %u", expr->tag);
}

char *PolyTypeTextBasic(const PolyType *type, SymbolEnv *env, const PrintNameContext *ctx) {
  // A marker different from the "NULL" of terms, so a missing type can be told from a missing term
  // in the output.
  if (type == nullptr) return xstrdup("!NULL!");
  StrBuf buf = StrBufNew();
  switch (static_cast<PolyTypeTag>(type->tag)) {
    case POLY_TYPE_ARROW:
      // Each arrow is parenthesised, which keeps the grouping visible: "(a -> (b -> c))" against
      // "((a -> b) -> c)".
      StrBufAppendChar(&buf, '(');
      StrBufAppendOwned(&buf, PolyTypeTextBasic(type->arrow.from, env, ctx));
      StrBufAppend(&buf, " -> ");
      StrBufAppendOwned(&buf, PolyTypeTextBasic(type->arrow.to, env, ctx));
      StrBufAppendChar(&buf, ')');
      return StrBufDetach(&buf);
    case POLY_TYPE_APP:
      // The lines below follow args->head and its next node unchecked, so FormatIsProdPair must
      // hold for applications with two arguments and no others.
      if (FormatIsProdPair(type, env)) {
        StrBufAppendChar(&buf, '(');
        StrBufAppendOwned(&buf, PolyTypeTextBasic(type->args->head->type, env, ctx));
        StrBufAppend(&buf, " * ");
        StrBufAppendOwned(&buf, PolyTypeTextBasic(type->args->head->next->type, env, ctx));
        StrBufAppendChar(&buf, ')');
        return StrBufDetach(&buf);
      }
      // The arguments share one pair of parentheses and are parted by blanks: a head T with a and
      // b gives "T(a b)". Without arguments the head stands alone.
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
  // Writes into the caller's buffer. A bound predicate is named through the context and a free one
  // through its symbol.
  if (ref.kind == LOGIC_REF_BOUND) {
    StrBufAppend(buf, PrintNameContextBoundValueName(ctx, ref));
    return;
  }
  int32_t id = static_cast<int32_t>(LogicVarRefId(&ref));
  char *head = SymbolNameTextBasic(id, env, ctx);
  if (head == nullptr) {
    // The buffer is the caller's, but the fatal error does not return to it, so it is freed here.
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
  // The name is looked up before a buffer exists, so this path has nothing to free.
  if (head == nullptr) FatalSymexecError("Printing Error : separation %d not found.  ", id);
  StrBuf buf = StrBufNew();
  StrBufAppendOwned(&buf, head);
  StrBufAppendOwned(&buf, AppArgsTextBasic(type_args, args, env, locals, ctx));
  return StrBufDetach(&buf);
}

// The shared format code reaches everything particular to this format through this table. The
// opening, comma and closing pieces combine into texts such as "store ( a , T , v )". Designated
// initialisers must follow the order in which FormatSpellings declares its members.
const FormatSpellings kBasicSpellings = {
    .prop_name = "PropTextBasic", .sep_name = "SepTextBasic",
    .unary = PropUnarySpelling, .binary = PropBinarySpellingBasic,
    .compare = PropCompareSpelling, .ptr = PropPtrSpelling, .ptr_first = false,
    .data_at = "store ( ", .undef_data_at = "has_permission ( ", .comma = " , ", .close = " )",
    .term = ExprValTextBasic, .type = PolyTypeTextBasic, .prop = PropTextBasic,
    .app_args = AppArgsTextBasic, .pred_head = BasicPredHead, .pred_atom = BasicPredAtom,
    // Lists joined, a formula's specifications as conjuncts.
    .sections = false, .full_spec_lead = "", .exist_list = ExistListTextBasic,
    .local_list = LocalListTextBasic, .fp_spec = FPSpecTextBasic,
};

}  // namespace

char *IdListTextBasic(const IdList *ids, SymbolEnv *env, const PrintNameContext *ctx) {
  if (ids == nullptr) return nullptr;
  StrBuf buf = StrBufNew();
  for (const IdList *n = ids; n != nullptr; n = n->next) {
    // No bindings are passed, so an id prints under its own name here even when it is some
    // variable's address. A blank also follows the last name: "a b ".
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
    // The text serves as a test and is dropped at once. Terms print such an id as (&name), so
    // quantifying it would bind a name that the formula does not show.
    if (char *address = LocalAddressTextBasic(locals, env, id)) {
      free(address);
      continue;
    }
    const LogicVar *var = EnvFindLogicVarById(id, env);
    // Only a known LOGIC_FREE variable is skipped. An id that is no logic variable goes on to
    // LogicVarTextBasic, which may find it elsewhere or fail.
    if (var != nullptr && var->category == LOGIC_FREE) continue;
    StrBufAppendOwned(&buf, LogicVarTextBasic(id, env, locals, ctx));
    StrBufAppendChar(&buf, ' ');
  }
  // When every id was skipped the buffer is empty, and the caller gets null as it would for an
  // empty list.
  return NullWhenEmpty(StrBufDetach(&buf));
}

char *LocalEntryTextBasic(const LocalListEntry *entry, SymbolEnv *env,
                          const PrintNameContext *ctx) {
  if (entry == nullptr) return xstrdup("");
  // Bindings of other kinds have no basic notation and are left to the inner printer.
  if (entry->kind != T_LOCAL_PLAIN) return LocalEntryTextInner(entry, env, ctx);
  const ProgVar *var = EnvFindProgVarById(entry->id, env);
  // Null locals matter here: with the list, the value would be recognised as this variable's own
  // address and print as "( &x == (&x) )".
  char *value = ExprValTextBasic(entry->value, env, nullptr, ctx);
  char *text =
      xformat("( &%s == %s )", var != nullptr && var->name != nullptr ? var->name : "?", value);
  free(value);
  return text;
}

// Walks the list twice, values first and then bindings. With x bound to 1 and y to 2 the text is
// "1 2 ,\n( &x == 1 ) &&\n( &y == 2 ) &&\n"; the last binding keeps its "&&" too.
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
      // The arguments are rendered without bindings, so an address symbol shows under its own name
      // in a specification.
      return BasicPredAtom(spec->pred.ref, spec->pred.type_args, spec->pred.args, env, nullptr,
                           ctx);
    case FP_SPEC_FUNC:
      // The inner printer renders it in annotation syntax, as every format does.
      return FPSpecTextInner(spec, env, ctx);
  }
  FatalInternalError("FPSpecTextBasic: unknown specification kind %u", spec->kind);
}

char *FPSpecListTextBasic(const FPSpecList *list, SymbolEnv *env, const PrintNameContext *ctx) {
  // The last two strings are what follows each text and what stands between two. Texts A and B
  // give "FP_SPEC[A\nB\n]\n".
  return FormatSpecSection(list, env, ctx, kBasicSpellings, "", "\n", "");
}

// ---- Entry points -------------------------------------------------------------------

void FPrintFPSpecListJoinedBasic(FILE *stream, const FPSpecList *list, SymbolEnv *env) {
  PrintNameContext ctx = FormatPlainContext();
  // Here the break stands between texts and none follows the last: A and B give "FP_SPEC[A\n
  // B]\n". PrintTextAndFree takes over the string.
  PrintTextAndFree(stream, FormatSpecSection(list, env, &ctx, kBasicSpellings, "", "", "\n  "));
}

// Both callbacks capture the local context by reference, so FormatFuncSpec must be done with them
// before it returns. The return value is rendered without bindings.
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

void FPrintAsrtTupleBasic(FILE *stream, const AsrtTuple *tuple, SymbolEnv *env) {
  PrintNameContext ctx = FormatPlainContext();
  // The callback refers to the local context and must not be kept beyond this call.
  FormatAsrtTuple(stream, tuple,
                  [&](AssertionList *list) { return AssertionListTextBasic(list, env, &ctx); });
}
void PrintAsrtTupleBasic(const AsrtTuple *tuple, SymbolEnv *env) {
  FPrintAsrtTupleBasic(stdout, tuple, env);
}

// These macros are the parameters of the header included below, so they must be defined before it,
// and kBasicSpellings must already be visible.
#define ORVO_FORMAT_SUFFIX Basic
#define ORVO_FORMAT_NAME "basic"
#define ORVO_FORMAT_SPELLINGS kBasicSpellings
#include "assertions/format_entry_defs.h"
