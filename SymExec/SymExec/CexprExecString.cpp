// String literals: a literal's address comes from the global literal map,
// and its first use in a state takes its storage out of the global string
// resource (see CexprExec.h).
#include <cstdlib>
#include <cstring>
#include <string>

#include "SymExec/SymExec/CexprExec.h"
#include "SymExec/SymExec/CexprExecInternal.h"
#include "SymExec/SymExec/CexprExecState.h"
#include "SymExec/SymExec/Witness.h"
#include "SymExec/Trans/Cexpr.h"
#include "assertions/assertion.h"
#include "assertions/binder.h"
#include "assertions/const_fold.h"
#include "assertions/expr_val.h"
#include "assertions/inner_format.h"
#include "assertions/poly_type.h"
#include "assertions/prop.h"
#include "common/diag.h"
#include "compiler/logic_type.h"
#include "semantics/env.h"
#include "semantics/nimbratype.h"

namespace {

// Evaluates a string literal by pushing its address on the value stack of each state in a set. The
// address is the literal map, read from the state's global string resource, applied to the
// literal's text. On first use the separation list is rewritten: the text joins the list carried
// by GlobalStrings_missing, and a store_stringLit resource for the address appears beside it. A
// later use finds that store and returns the address without changing the state. Range and absence
// conditions go to the witnesses of the set. The same store resources later tell whether a write
// address lies in a literal, which yields an error hint.
constexpr uint32_t kAtypeZ = 1;
constexpr uint32_t kAtypeString = 8;

// Builds a fresh list per call, since the application it goes into owns its type arguments.
PolyTypeList *StringTypeArg() {
  return PolyTypeListAppend(PolyTypeApp(kAtypeString, PolyTypeListNew()), PolyTypeListNew());
}

// Takes over the types and the argument terms and keeps the arguments in the order given; null
// types become an empty list.
ExprVal *App(const LogicVar *f, PolyTypeList *types, std::initializer_list<ExprVal *> args) {
  ExprValList *list = ExprValListNew();
  for (ExprVal *a : args) ExprValListAppend(a, list);
  return ExprValNewApp(f->id, types != nullptr ? types : PolyTypeListNew(), list);
}

// Accepts both forms of the resource: before any literal was taken out, and after. The argument
// count is left open here, so LiteralAddress checks it before reading the list argument.
bool IsGlobalStrings(const Sep *sep, SymbolEnv *env) {
  return IsBuiltinPred(sep, "GlobalStrings", -1, env) || IsBuiltinPred(sep, "GlobalStrings_missing", -1, env);
}

// The text may be null even on a literal node, so it is tested before strcmp.
bool IsLiteral(const ExprVal *e, const char *text) {
  return e != nullptr && e->tag == EXPR_VAL_STRING_LIT && e->string_text != nullptr &&
         strcmp(e->string_text, text) == 0;
}

bool AppliesBuiltin(const ExprVal *e, const char *name, SymbolEnv *env) {
  return ExprValIsBuiltinApp(e, env, name);
}

// Requires e to be an application, as the tag is not checked here. The result is borrowed, and an
// index past the last argument gives null.
const ExprVal *AppArg(const ExprVal *e, int32_t k) {
  int32_t i = 0;
  for (ExprValListNode *n = e->app.args != nullptr ? e->app.args->head : nullptr; n != nullptr; n = n->next, ++i) {
    if (i == k) return n->value;
  }
  return nullptr;
}

// The condition that no element of the open list l is the literal t:
// forall string_index, 0 <= string_index < Zlength(l) -> Znth(string_index, l, "") != t.
PropList *NotInListCondition(const ExprVal *l, const char *text, SymbolEnv *env) {
  LogicVar *zlength = EnvFindBuiltinExtern("Zlength", env);
  LogicVar *znth = EnvFindBuiltinExtern("Znth", env);
  if (zlength == nullptr || znth == nullptr) {
    FatalSyntaxError("String literal extraction requires Zlength and Znth");
  }
  LogicVar *index = EnvNewLogicVar(LOGIC_FORALL, "string_index", env);
  // The type is kept because the quantifier built below needs it too and retains its own
  // reference.
  CoreType *z = LogicVarTypeSetMono(index, CoreTypeNewFreeRef(kAtypeZ));
  Prop *low = PropNewCompare(PROP_LE, ExprValNewConst(0), ExprValNewVar(index->id));
  // l still belongs to the assertion, so both uses in the condition take a deep copy.
  Prop *high = PropNewCompare(PROP_LT, ExprValNewVar(index->id),
                              App(zlength, StringTypeArg(), {ExprValDeepCopy(l)}));
  // The third argument is Znth's default for an index out of range. The guard 0 <= string_index <
  // Zlength(l) keeps the condition independent of it.
  ExprVal *nth = App(znth, StringTypeArg(),
                     {ExprValNewVar(index->id), ExprValDeepCopy(l), ExprValNewStringLit("")});
  Prop *differs = PropNewCompare(PROP_NEQ, nth, ExprValNewStringLit(text));
  Prop *body = PropNewBinop(PROP_IMPLY, PropNewBinop(PROP_AND, low, high), differs);
  Prop *all = PropNewQuant(PROP_FORALL, index->id, "string_index", CoreTypeRetain(z), body);
  return PropListPrepend(all, nullptr);
}

// The literal's address in one state; takes the storage out of the global
// resource on first use and records the conditions in witnesses.
ExprVal *LiteralAddress(Assertion *a, const char *text, WitnessSet *witnesses, SymbolEnv *env) {
  // The map is the first argument of the first global string resource where that argument is an
  // application.
  const ExprVal *map = nullptr;
  for (SepList *n = a->sep_list; n != nullptr && map == nullptr; n = n->next) {
    if (!IsGlobalStrings(n->sep, env)) continue;
    const ExprVal *first = PredArg(n->sep, 0);
    if (first != nullptr && first->tag == EXPR_VAL_APP) map = first;
  }
  if (map == nullptr) {
    FatalSymexecError("GlobalStrings(LitMap) or GlobalStrings_missing(LitMap, l) not found in separation list");
  }
  // The text is appended after the arguments the map already has: a map M(p) and the text "ab"
  // give the address M(p, "ab").
  ExprValList *args = ExprValListDeepCopy(map->app.args);
  if (args == nullptr) args = ExprValListNew();
  ExprValListAppend(ExprValNewStringLit(text), args);
  ExprVal *addr = ExprValNewRefApp(map->app.ref, PolyTypeListDeepCopy(map->app.type_args), args);

  // All builtins are looked up before the separation list is touched, so a failed lookup leaves
  // the assertion as it was. GlobalStrings is only tested for existence.
  LogicVar *store = EnvFindBuiltinExtern("store_stringLit", env);
  LogicVar *missing = EnvFindBuiltinExtern("GlobalStrings_missing", env);
  LogicVar *cons = EnvFindBuiltinExtern("cons", env);
  LogicVar *nil = EnvFindBuiltinExtern("nil", env);
  if (store == nullptr || missing == nullptr || cons == nullptr || nil == nullptr ||
      EnvFindBuiltinExtern("GlobalStrings", env) == nullptr) {
    ExprValFree(addr);
    FatalSyntaxError("String literal extraction requires the builtin string resources");
  }
  // A store with the same address and text means an earlier use already took the storage out;
  // doing it again would duplicate the resource.
  for (SepList *n = a->sep_list; n != nullptr; n = n->next) {
    if (IsBuiltinPred(n->sep, "store_stringLit", 2, env) && ExprValEqual(PredArg(n->sep, 0), addr) &&
        IsLiteral(PredArg(n->sep, 1), text)) {
      return addr;
    }
  }
  // This scan keeps the list node, not just the map, because the node itself is removed below. It
  // matches on the map's head symbol.
  SepList *found = nullptr;
  for (SepList *n = a->sep_list; n != nullptr && found == nullptr; n = n->next) {
    if (!IsGlobalStrings(n->sep, env)) continue;
    const ExprVal *first = PredArg(n->sep, 0);
    if (first != nullptr && first->tag == EXPR_VAL_APP && LogicVarRefEqual(&first->app.ref, &map->app.ref)) {
      found = n;
    }
  }
  if (found == nullptr) {
    ExprValFree(addr);
    FatalSyntaxError("String literal extraction requires a matching global string resource");
  }
  ExprVal *tail = nullptr;
  if (IsBuiltinPred(found->sep, "GlobalStrings_missing", -1, env)) {
    if (ExprValListLength(found->sep->pred.args) != 2) {
      ExprValFree(addr);
      FatalSyntaxError("Invalid GlobalStrings_missing arguments");
    }
    // Walks the cons cells of the taken literals. For "c", the list cons("a", cons("b", nil)) ends
    // closed with literals only, so absence is settled here. With cons("a", l0) the walk stops at
    // l0 and closed stays false.
    const ExprVal *l = PredArg(found->sep, 1);
    bool closed = false;
    bool literals = true;
    for (const ExprVal *cell = l;;) {
      if (AppliesBuiltin(cell, "cons", env) && ExprValListLength(cell->app.args) == 2) {
        const ExprVal *head = AppArg(cell, 0);
        // The scan above found no store for this text, so a list that names it says the storage
        // was already taken and is not available here.
        if (IsLiteral(head, text)) {
          ExprValFree(addr);
          FatalSyntaxError("String literal is already in GlobalStrings_missing but no matching "
                           "store_stringLit resource is available");
        }
        if (head->tag != EXPR_VAL_STRING_LIT) literals = false;
        cell = AppArg(cell, 1);
        continue;
      }
      closed = AppliesBuiltin(cell, "nil", env) && ExprValListIsEmpty(cell->app.args);
      break;
    }
    if (!(closed && literals)) {
      // The list is open (or holds terms): t's absence is an obligation.
      witnesses->safety =
          SafetyCheckerWitOver(a, NotInListCondition(l, text, env), witnesses->safety, env);
    }
    // The list is copied because l lives in the resource removed below.
    tail = ExprValDeepCopy(l);
  } else {
    // First literal taken from an untouched GlobalStrings: the list starts from nil.
    tail = App(nil, StringTypeArg(), {});
  }
  // Read before the removal, since the argument belongs to the node found.
  ExprVal *lit_map = ExprValDeepCopy(PredArg(found->sep, 0));
  a->sep_list = SepListRemove(found, a->sep_list);
  ExprVal *list = App(cons, StringTypeArg(), {ExprValNewStringLit(text), tail});
  // The inner append runs first, giving the order map, then list.
  ExprValList *missing_args = ExprValListAppend(list, ExprValListAppend(lit_map, ExprValListNew()));
  a->sep_list = SepListPrepend(SepNewPred(missing->id, PolyTypeListNew(), missing_args), a->sep_list);
  ExprValList *store_args =
      ExprValListAppend(ExprValNewStringLit(text), ExprValListAppend(ExprValDeepCopy(addr), ExprValListNew()));
  // The list now starts with store_stringLit(addr, text), then GlobalStrings_missing(map,
  // cons(text, tail)). The next use of the same text stops at the store.
  a->sep_list = SepListPrepend(SepNewPred(store->id, PolyTypeListNew(), store_args), a->sep_list);
  return addr;
}

}  // namespace

CexprExecStateSet *ExprExecStringLit(CexprExecStateSet *set, const Cexpr *expr, SymbolEnv *env) {
  // A missing text is treated as the empty literal.
  const char *text = expr->str.text != nullptr ? expr->str.text : "";
  for (CexprExecState *s = set->states; s != nullptr; s = s->next) {
    ExprVal *addr = LiteralAddress(s->assertion, text, set->witnesses, env);
    // The range check reads addr before StackPush hands it to the state. Its witness goes to the
    // front of the safety list.
    if (SafetyCheckerWit *wit = ConstRangeWit(addr, expr->type, s->assertion, env)) {
      wit->next = set->witnesses->safety;
      set->witnesses->safety = wit;
    }
    StackPush(s, addr);
  }
  return set;
}

// Describes the first literal store from which addr has a computable offset. A null argument or no
// such store gives an empty text.
std::string StringLiteralWriteHintText(const Assertion *assertion, const ExprVal *addr,
                                       SymbolEnv *env) {
  if (assertion == nullptr || addr == nullptr) return "";
  for (const SepList *node = assertion->sep_list; node != nullptr; node = node->next) {
    if (node->sep == nullptr || !IsBuiltinPred(node->sep, "store_stringLit", 2, env)) continue;
    StoreCType *byte = StoreCTypeInt8(1);
    // Only the existence of an offset counts, so it is freed without being read.
    ExprVal *offset = AddressOffsetFrom(addr, PredArg(node->sep, 0), byte, env);
    StoreCTypeFree(byte);
    if (offset == nullptr) continue;
    ExprValFree(offset);
    char *literal = ExprValToStrInner(PredArg(node->sep, 1), env);
    std::string text = std::string("The write address lies in the string literal ") + literal +
                       ": a string literal can be read, never written (writing into one is "
                       "undefined in C).\n";
    free(literal);
    return text;
  }
  return "";
}

void StringLiteralWriteHint(const Assertion *assertion, const ExprVal *addr, SymbolEnv *env) {
  std::string text = StringLiteralWriteHintText(assertion, addr, env);
  // The text goes in as an argument, not as the format, because a literal may contain percent
  // signs.
  if (!text.empty()) AddErrorHint("%s", text.c_str());
}
