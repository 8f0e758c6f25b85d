// Pieces the assertion formats share: contexts, prepared
// printing around a fresh map, the Props a formula keeps, and the walks over
// returned states and invariant-case states.
#pragma once

#include <cstdint>
#include <vector>

#include "SymExec/SymExec/WitnessDef/PrintName.h"
#include "assertions/assertion.h"
#include "assertions/binder.h"
#include "assertions/func_spec.h"
#include "assertions/spec_instance.h"
#include "assertions/state_list.h"
#include "common/diag.h"
#include "common/memory.h"
#include "frontend/partial_stmt.h"

struct Assertion;
struct IdList;
struct PolyType;
struct PropList;
struct SepList;
struct SymbolEnv;

inline bool FormatIsPrepared(const PrintNameContext *ctx) {
  return ctx != nullptr && ctx->map != nullptr;
}

inline PrintNameContext FormatPlainContext() {
  PrintNameContext ctx;
  PrintNameContextInit(&ctx, nullptr, nullptr);
  return ctx;
}

// Prepared printing: a fresh map, prepare runs over it, then print.
template <typename Prepare, typename Print>
char *FormatWithPreparedMap(SymbolEnv *env, Prepare &&prepare, Print &&print) {
  PrintNameMap *map = PrintNameMapNew(env);
  prepare(map);
  PrintNameContext ctx;
  PrintNameContextInit(&ctx, map, nullptr);
  char *text = print(&ctx);
  PrintNameMapFree(map);
  return text;
}

// The preparation steps of the prepared entry points: every assertion of a
// list; every returned state's assertion and value.
void FormatPrepareAssertionList(AssertionList *list, PrintNameMap *map, SymbolEnv *env);
void FormatPrepareReturnStates(const ReturnStateList *list, PrintNameMap *map, SymbolEnv *env);

// The head of a logic type: its prepared name, or in plain mode the atype's
// name with the id as suffix.
void FormatAppendPolyTypeHead(StrBuf *buf, const PolyType *type, SymbolEnv *env,
                              const PrintNameContext *ctx);
// An atype whose name begins with "prod", applied to exactly two types.
bool FormatIsProdPair(const PolyType *type, SymbolEnv *env);
// A predicate head: a bound reference by its bound name, else the id by its
// prepared name or, in plain mode, the suffixed name of the logic variable;
// not_found (which must not return) when there is no such variable.
void FormatAppendPredHead(StrBuf *buf, LogicVarRef ref, SymbolEnv *env, const PrintNameContext *ctx,
                          void (*not_found)(int32_t id));

// The state's branch name, next branch name and specification name, each
// on a line of its own where it has one.
void FormatAppendStateNames(StrBuf *buf, const Assertion *assertion);

// "NAME[", a line break when there are items, each item after two blanks and
// followed by between, the last by after_last; then "]\n".
template <typename Node, typename Text>
char *FormatSectionText(const char *name, const Node *head, const char *between,
                        const char *after_last, Text &&text) {
  StrBuf buf = StrBufNew();
  StrBufAppendF(&buf, "%s[", name);
  if (head != nullptr) StrBufAppendChar(&buf, '\n');
  for (const Node *n = head; n != nullptr; n = n->next) {
    StrBufAppend(&buf, "  ");
    StrBufAppendOwned(&buf, text(n));
    StrBufAppend(&buf, n->next != nullptr ? between : after_last);
  }
  StrBufAppend(&buf, "]\n");
  return StrBufDetach(&buf);
}

// The texts of a list's items joined by sep.
template <typename Node, typename Text>
char *FormatJoined(const Node *head, const char *sep, Text &&text) {
  StrBuf buf = StrBufNew();
  for (const Node *n = head; n != nullptr; n = n->next) {
    StrBufAppendOwned(&buf, text(n));
    if (n->next != nullptr) StrBufAppend(&buf, sep);
  }
  return StrBufDetach(&buf);
}

// Writes and frees text; 1 when it was non-empty, else 0.
int FormatPrintListText(FILE *stream, char *text);
// Each assertion of the list printed between begin and end rules.
void FormatFramedList(FILE *stream, AssertionList *list, SymbolEnv *env,
                      void (*print)(FILE *, Assertion *, SymbolEnv *));
// Names for a Prop or Sep list (either may be null) prepared through an empty
// assertion that borrows them.
void FormatPrepareBorrowedLists(PropList *props, SepList *seps, PrintNameMap *map, SymbolEnv *env);

// The pure part a formula shows: copies of the Props that share a free
// variable with the spatial part (Props without variables are dropped).
PropList *FormatConnectedProps(const Assertion *assertion, SymbolEnv *env);
// The ids a formula quantifies: the spatial part's free variables and those
// of the connected Props, ascending without duplicates.
IdList *FormatQuantifiedIds(const Assertion *assertion, const PropList *connected, SymbolEnv *env);

// Returned states from the last to the first, each as "Return Value: ", the
// value's text, "\n" and the assertion's text.
template <typename ValueText, typename AssertionText>
char *FormatReturnStates(const ReturnStateList *list, ValueText &&value_text,
                         AssertionText &&assertion_text) {
  std::vector<const ReturnStateList *> states;
  for (const ReturnStateList *n = list; n != nullptr; n = n->next) states.push_back(n);
  StrBuf buf = StrBufNew();
  for (auto it = states.rbegin(); it != states.rend(); ++it) {
    StrBufAppend(&buf, "Return Value: ");
    StrBufAppendOwned(&buf, value_text((*it)->value));
    StrBufAppendChar(&buf, '\n');
    StrBufAppendOwned(&buf, assertion_text((*it)->assertion));
  }
  return StrBufDetach(&buf);
}

// Every assertion gathered at every case, each between begin and end rules.
template <typename AssertionText>
char *FormatInvariantCaseStates(const InvCase *cases, AssertionText &&assertion_text) {
  StrBuf buf = StrBufNew();
  for (const InvCase *c = cases; c != nullptr; c = c->next) {
    for (const BranchGroupList *g = c->states; g != nullptr; g = g->next) {
      if (g->group == nullptr) continue;
      for (const AssertionList *n = g->group->list; n != nullptr; n = n->next) {
        StrBufAppend(&buf, "-------Assertion begin---------\n");
        StrBufAppendOwned(&buf, assertion_text(n->assertion));
        StrBufAppend(&buf, "-------Assertion end ----------\n");
      }
    }
  }
  return StrBufDetach(&buf);
}

// A statement's normal, break and continue exits as the basic and primary
// formats show them: "NULL" for no tuple, otherwise each list's text in a
// titled brace block, all between "<Asrt Tuple>" tags.
template <typename ListText>
void FormatAsrtTuple(FILE *stream, const AsrtTuple *tuple, ListText &&list_text) {
  if (tuple == nullptr) {
    fputs("NULL", stream);
    return;
  }
  StrBuf buf = StrBufNew();
  StrBufAppend(&buf, "<Asrt Tuple>\n\"Assertion normal\": {\n");
  StrBufAppendOwned(&buf, list_text(tuple->normal));
  StrBufAppend(&buf, "},\n\"Assertion break\": {\n");
  StrBufAppendOwned(&buf, list_text(tuple->break_list));
  StrBufAppend(&buf, "},\n\"Assertion continue\": {\n");
  StrBufAppendOwned(&buf, list_text(tuple->continue_list));
  StrBufAppend(&buf, "}\n</Asrt Tuple>\n");
  fputs(StrBufCStr(&buf), stream);
  StrBufFree(&buf);
}

// "WithT: " and the type binders, "With: " and the term binders, the Require
// and Ensure lists and the return value, of a fresh instance of spec.
template <typename ListText, typename ExprText>
void FormatFuncSpec(FILE *stream, const FuncSpec *spec, SymbolEnv *env, ListText &&list_text,
                    ExprText &&expr_text) {
  if (spec == nullptr) {
    fputs("NULL", stream);
    return;
  }
  FuncSpecInstance instance;
  FuncSpecInstantiate(&instance, spec, env);
  StrBuf buf = StrBufNew();
  StrBufAppend(&buf, "WithT: ");
  for (size_t i = 0; i < BinderGroupSize(&instance.type_group); ++i) {
    StrBufAppendF(&buf, "%s ", BinderGroupAt(&instance.type_group, i)->name);
  }
  StrBufAppend(&buf, "With: ");
  for (size_t i = 0; i < BinderGroupSize(&instance.with_group); ++i) {
    StrBufAppendF(&buf, "%s ", BinderGroupAt(&instance.with_group, i)->name);
  }
  StrBufAppend(&buf, "Require:\n");
  StrBufAppendOwned(&buf, list_text(instance.require));
  StrBufAppend(&buf, "Ensure:\n");
  StrBufAppendOwned(&buf, list_text(instance.ensure));
  StrBufAppend(&buf, "ret_value: ");
  switch (static_cast<SpecReturnKind>(spec->post.ret.kind)) {
    case SPEC_RETURN_NONE:
      StrBufAppend(&buf, "void");
      break;
    case SPEC_RETURN_EXPR:
      StrBufAppendOwned(&buf, expr_text(instance.ret));
      break;
    case SPEC_RETURN_VALUE: {
      const BinderDecl *decl = BinderGroupSize(&instance.return_group) > 0
                                   ? BinderGroupAt(&instance.return_group, 0)
                                   : nullptr;
      StrBufAppend(&buf, decl != nullptr && decl->name != nullptr ? decl->name : "?");
      break;
    }
    default:
      StrBufFree(&buf);
      FuncSpecInstanceFree(&instance);
      FatalInternalError("FormatFuncSpec: unknown return kind %u", spec->post.ret.kind);
  }
  StrBufAppendChar(&buf, '\n');
  FuncSpecInstanceFree(&instance);
  fputs(StrBufCStr(&buf), stream);
  StrBufFree(&buf);
}
