/*
 * Supplies the text and preparation steps that the assertion formats have in common. The
 * head-naming functions choose by context: with a map they take the prepared name, otherwise they
 * look the id up in the environment and append it as suffix. The prepare functions fill that map,
 * so they must run before anything is printed from it. For a formula, FormatConnectedProps picks
 * the Props to show, and its result goes into FormatQuantifiedIds.
 */
#include "assertions/format_support.h"

#include <cstring>
#include <vector>

#include "SymExec/SymExec/WitnessDef/VCPrintAux.h"
#include "assertions/logic_ref.h"
#include "assertions/poly_type.h"
#include "assertions/print_names.h"
#include "assertions/prop.h"
#include "common/list.h"
#include "semantics/env.h"

void FormatAppendPolyTypeHead(StrBuf *buf, const PolyType *type, SymbolEnv *env,
                              const PrintNameContext *ctx) {
  int32_t id = static_cast<int32_t>(LogicTypeRefId(&type->head));
  if (FormatIsPrepared(ctx)) {
    StrBufAppendOwned(buf, PrintNameOfId(id, env, ctx));
    return;
  }
  const atype *decl = EnvFindAtypeById(id, env);
  // An id without an atype is not an error here, unlike in FormatAppendPredHead: the name goes on
  // as null beside the id.
  StrBufAppendSuffixedName(buf, decl != nullptr ? decl->name : nullptr, id);
}

bool FormatIsProdPair(const PolyType *type, SymbolEnv *env) {
  const atype *decl = EnvFindAtypeById(static_cast<int32_t>(LogicTypeRefId(&type->head)), env);
  // Only the first four characters are compared, so "prod" and "product" both pass; the argument
  // count below must then be exactly two.
  if (decl == nullptr || decl->name == nullptr || std::strncmp(decl->name, "prod", 4) != 0) {
    return false;
  }
  const PolyTypeListNode *first = type->args != nullptr ? type->args->head : nullptr;
  if (first == nullptr || first->type == nullptr) return false;
  const PolyTypeListNode *second = first->next;
  return second != nullptr && second->type != nullptr && second->next == nullptr;
}

void FormatAppendPredHead(StrBuf *buf, LogicVarRef ref, SymbolEnv *env, const PrintNameContext *ctx,
                          void (*not_found)(int32_t id)) {
  // Settled before any id is taken, since a bound reference is named through its binder in ctx and
  // not through the environment.
  if (ref.kind == LOGIC_REF_BOUND) {
    StrBufAppend(buf, PrintNameContextBoundValueName(ctx, ref));
    return;
  }
  int32_t id = static_cast<int32_t>(LogicVarRefId(&ref));
  if (FormatIsPrepared(ctx)) {
    StrBufAppendOwned(buf, PrintNameOfId(id, env, ctx));
    return;
  }
  const LogicVar *var = EnvFindLogicVarById(id, env);
  if (var == nullptr) {
    not_found(id);
    // Stops a handler that returns after all, because var is null and would be dereferenced below.
    FatalInternalError("FormatAppendPredHead: the not-found handler returned");
  }
  StrBufAppendSuffixedName(buf, var->name, id);
}

void FormatAppendStateNames(StrBuf *buf, const Assertion *assertion) {
  if (assertion->branch_name != nullptr) {
    StrBufAppendF(buf, "branch name: %s\n", assertion->branch_name);
  }
  if (assertion->next_branch_name != nullptr) {
    StrBufAppendF(buf, "next branch name: %s\n", assertion->next_branch_name);
  }
  if (assertion->spec_name != nullptr) StrBufAppendF(buf, "spec name: %s\n", assertion->spec_name);
}

int FormatPrintListText(FILE *stream, char *text) {
  // Must be read before the next call, which frees text.
  int printed = text != nullptr && text[0] != '\0' ? 1 : 0;
  PrintTextAndFree(stream, text);
  return printed;
}

void FormatFramedList(FILE *stream, AssertionList *list, SymbolEnv *env,
                      void (*print)(FILE *, Assertion *, SymbolEnv *)) {
  for (AssertionList *n = list; n != nullptr; n = n->next) {
    fputs("-------Assertion begin---------\n", stream);
    print(stream, n->assertion, env);
    fputs("-------Assertion end ----------\n", stream);
  }
}

void FormatPrepareAssertionList(AssertionList *list, PrintNameMap *map, SymbolEnv *env) {
  for (AssertionList *n = list; n != nullptr; n = n->next) {
    PrepareAssertionPrintNames(n->assertion, map, env);
  }
}

void FormatPrepareReturnStates(const ReturnStateList *list, PrintNameMap *map, SymbolEnv *env) {
  for (const ReturnStateList *n = list; n != nullptr; n = n->next) {
    PrepareAssertionPrintNames(n->assertion, map, env);
    if (n->value != nullptr) PrepareExprValPrintNames(n->value, map, env);
  }
}

void FormatPrepareBorrowedLists(PropList *props, SepList *seps, PrintNameMap *map, SymbolEnv *env) {
  Assertion *holder = AssertionNew();
  holder->prop_list = props;
  holder->sep_list = seps;
  PrepareAssertionPrintNames(holder, map, env);
  // Detach both lists before freeing the holder, or AssertionFree would release lists that still
  // belong to the caller.
  holder->prop_list = nullptr;
  holder->sep_list = nullptr;
  AssertionFree(holder);
}

// Makes a single pass against the spatial variables only. With atoms that mention just a, the Prop
// a == b is kept, but b == c is dropped although it shares b with a kept one. The caller frees the
// copies.
PropList *FormatConnectedProps(const Assertion *assertion, SymbolEnv *env) {
  IdList *spatial = SepListFreeVars(assertion->sep_list, env);
  std::vector<const Prop *> kept;
  for (const PropList *n = assertion->prop_list; n != nullptr; n = n->next) {
    IdList *vars = PropFreeVars(n->prop, env);
    bool connected = false;
    for (const IdList *v = vars; v != nullptr && !connected; v = v->next) {
      connected = IdListMember(v->id, spatial);
    }
    IdListFree(vars);
    if (connected) kept.push_back(n->prop);
  }
  IdListFree(spatial);
  PropList *list = PropListEmpty();
  // Prepending reverses, so walking backwards restores the stored order.
  for (auto it = kept.rbegin(); it != kept.rend(); ++it) {
    list = PropListPrepend(PropDeepCopy(*it), list);
  }
  return list;
}

// Variables found only in kept Props are quantified too: atoms with ids 7 and 3 and Props with 3
// and 5 give 3, 5, 7. The caller frees the list.
IdList *FormatQuantifiedIds(const Assertion *assertion, const PropList *connected, SymbolEnv *env) {
  IdList *ids =
      IdListConcat(SepListFreeVars(assertion->sep_list, env), PropListFreeVars(connected, env));
  return IdListSortUnique(ids);
}
