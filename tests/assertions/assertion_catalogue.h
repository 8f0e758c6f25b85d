// A catalogue of named hand-made assertions over the built-in environment,
// shared by tool_assertions and the tests.
//
// CatalogueWorld adds to the built-in environment a few program variables,
// logic variables (two named x, a pre-state n, names that are reserved
// texts, keywords or no identifiers at all), Extern constants (one with a
// dotted Lean renaming), a struct, a type parameter and a function with a
// specification. Ids from `base` on are the world's own, so outputs can
// show them relative to it and stay stable when the prelude grows.
//
// Every case builds a new assertion the caller frees; cases may declare
// binders but never add entities to the environment.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "SymExec/SymExec/LocalList.h"
#include "SymExec/SymExec/WitnessDef/PrintName.h"
#include "SymExec/SymExec/WitnessDef/VCPrintAux.h"
#include "assertions/assertion.h"
#include "assertions/binder.h"
#include "assertions/expr_val.h"
#include "assertions/func_spec.h"
#include "assertions/poly_type.h"
#include "assertions/prop.h"
#include "common/list.h"
#include "common/memory.h"
#include "compiler/logic_type.h"
#include "semantics/ctype.h"
#include "semantics/env.h"
#include "semantics/nimbratype.h"
#include "semantics/prelude.h"
#include "semantics/renaming.h"

struct CatalogueWorld {
  SymbolEnv env;
  int32_t base;  // the first id of the world's own entities
  // Logic variables, Z-typed unless said otherwise.
  int32_t x, x_other, y, n_pre, m, z_named, fun1, fun2, pct, a_b, dotted, empty, foo;
  int32_t e_rec, e_used, e_unused;  // e_rec has the struct's type
  int32_t xs, a_val;                // list A and A
  int32_t w, p_logic, v;
  int32_t ext, ext_named, lean_f, pred;  // ext, lean_f, pred are Extern constants; ext_named is "ext"
  uint32_t record_type, type_a;          // atype ids
  ProgVar *p;                            // a local int; its address variable is "p_p"
  ProgVar *i;                            // a local int bound in the local table
  CType *int_type;  // held by the environment's records
  func_info *g;  // a function with one specification
};

namespace catalogue {

inline int32_t NewVar(CatalogueWorld *w, const char *name, CoreType *type,
                      LogicVarCategory category = LOGIC_FREE) {
  LogicVar *var = EnvNewLogicVar(category, name, &w->env);
  LogicVarTypeSetMono(var, type);
  return var->id;
}

inline CoreType *CZ() { return CoreTypeNewFreeRef(1); }
inline PolyType *TZ() { return PolyTypeApp(1, PolyTypeListNew()); }

inline ExprVal *V(int32_t id) { return ExprValNewVar(id); }
inline ExprVal *C(uint64_t n) { return ExprValNewConst(n); }
inline ExprVal *Add(ExprVal *a, ExprVal *b) { return ExprValNewBinop(EXPR_BINOP_ADD, a, b); }
inline Prop *Eq(ExprVal *a, ExprVal *b) { return PropNewCompare(PROP_EQ, a, b); }
inline ExprValList *Args(std::initializer_list<ExprVal *> items) {
  ExprValList *list = ExprValListNew();
  for (ExprVal *e : items) ExprValListAppend(e, list);
  return list;
}
inline Prop *Pred(int32_t id, std::initializer_list<ExprVal *> args) {
  return PropNewPred(id, PolyTypeListNew(), Args(args));
}
inline void Declare(BinderGroup *group, int32_t id, SymbolEnv *env, CoreType *type = nullptr) {
  LogicVar *var = EnvFindLogicVarById(id, env);
  BinderGroupAddTerm(group, id, var->name, type != nullptr ? type : CZ());
}

// The function g with specification "spec": Require (pred #0 w), Ensure emp.
inline func_info *NewFunction(CatalogueWorld *w) {
  FuncSpec *s = static_cast<FuncSpec *>(xmalloc(sizeof(FuncSpec)));
  memset(static_cast<void *>(s), 0, sizeof(FuncSpec));
  ClosedBinderListInit(&s->type_binders);
  ClosedBinderListInit(&s->with_binders);
  ClosedBinderListInit(&s->param_binders);
  ClosedBinder param{};
  ClosedBinderInitTerm(&param, "a", CZ());
  ClosedBinderListAppend(&s->param_binders, param);
  LogicVarRef bound;
  LogicVarRefOfIndex(&bound, 0);
  Assertion *require = AssertionNew();
  AssertionAddProp(require,
                   PropNewPred(w->pred, PolyTypeListNew(),
                               Args({ExprValNewRefApp(bound, PolyTypeListNew(), ExprValListNew()),
                                     V(w->w)})));
  s->require = AssertionListPrepend(require, nullptr);
  s->post.ensure = AssertionListPrepend(AssertionNew(), nullptr);
  s->name = xstrdup("spec");
  // The environment borrows the name and the specifications.
  return EnvNewFuncInfo(const_cast<char *>("g"), w->int_type, CTypeListCons(w->int_type, nullptr),
                        s, &w->env);
}

}  // namespace catalogue

inline void CatalogueWorldInit(CatalogueWorld *w) {
  using namespace catalogue;
  EnvInitBuiltin(&w->env);
  InstallLocalListCallbacks();
  w->base = static_cast<int32_t>(w->env.tables.next_id);
  SymbolEnv *env = &w->env;
  w->x = NewVar(w, "x", CZ());
  w->x_other = NewVar(w, "x", CZ());
  w->y = NewVar(w, "y", CZ());
  w->n_pre = NewVar(w, "n", CZ());
  EnvFindLogicVarById(w->n_pre, env)->pre_state = 1;
  w->m = NewVar(w, "m", CZ());
  w->z_named = NewVar(w, "Z", CZ());
  w->fun1 = NewVar(w, "fun", CZ());
  w->fun2 = NewVar(w, "fun", CZ());
  w->pct = NewVar(w, "a%b", CZ());
  w->a_b = NewVar(w, "a_b", CZ());
  w->dotted = NewVar(w, "bad.name", CZ());
  w->empty = NewVar(w, "", CZ());
  w->foo = NewVar(w, "Foo", CZ());
  RecordInfo *record = EnvNewStructRecord("point", env);
  w->record_type = static_cast<uint32_t>(EnvRecordAtype(record, env)->id);
  w->type_a = static_cast<uint32_t>(EnvAddQuantifiedAtype("A", KindStar(), env)->id);
  w->e_rec = NewVar(w, "r", CoreTypeNewFreeRef(w->record_type));
  w->e_used = NewVar(w, "e", CZ());
  w->e_unused = NewVar(w, "u", CZ());
  w->xs = NewVar(w, "xs",
                 CoreTypeNewApp(CoreTypeNewFreeRef(4), CoreTypeNewFreeRef(w->type_a)));
  w->a_val = NewVar(w, "a", CoreTypeNewFreeRef(w->type_a));
  w->w = NewVar(w, "w", CZ());
  w->p_logic = NewVar(w, "p", CZ());
  w->v = NewVar(w, "v", CZ());
  w->ext = NewVar(w, "ext", CZ(), LOGIC_EXTERN);
  w->ext_named = NewVar(w, "ext", CZ());
  w->lean_f = NewVar(w, "f", CZ(), LOGIC_EXTERN);
  EnvAddLeanRenaming("f", "Foo.f'", env);
  w->pred = NewVar(w, "P", CoreTypeNewArrow(CZ(), CoreTypeNewArrow(CZ(), CoreTypeNewFreeRef(6))),
                   LOGIC_EXTERN);
  w->int_type = CTypeBasic(CTYPE_INT);
  w->p = EnvNewLocalProgVar("p", w->int_type, env);
  w->i = EnvNewLocalProgVar("i", w->int_type, env);
  w->g = NewFunction(w);
}

inline void CatalogueWorldFree(CatalogueWorld *w) {
  FuncSpecListFree(w->g->specs);
  w->g->specs = nullptr;
  EnvFree(&w->env);
  AssertionLocalListCallbacksReset();
}

struct CatalogueCase {
  const char *name;
  const char *about;
  Assertion *(*build)(CatalogueWorld *w);
};

namespace catalogue {

inline Assertion *Empty(CatalogueWorld *) { return AssertionNew(); }

// x (context) == x + 1 with the other x free.
inline Assertion *TwoX(CatalogueWorld *w) {
  Assertion *a = AssertionNew();
  Declare(&a->context_binders, w->x, &w->env);
  AssertionAddProp(a, Eq(V(w->x), Add(V(w->x_other), C(1))));
  return a;
}

// n@pre == m + y, m given.
inline Assertion *PreState(CatalogueWorld *w) {
  Assertion *a = AssertionNew();
  Declare(&a->given_vars, w->m, &w->env);
  AssertionAddProp(a, Eq(V(w->n_pre), Add(V(w->m), V(w->y))));
  return a;
}

// Reserved texts, keywords, "%" and names that are no identifiers.
inline Assertion *OddNames(CatalogueWorld *w) {
  Assertion *a = AssertionNew();
  AssertionAddProp(a, Pred(w->pred, {V(w->z_named), V(w->fun1)}));
  AssertionAddProp(a, Pred(w->pred, {V(w->fun2), V(w->a_b)}));
  AssertionAddProp(a, Pred(w->pred, {V(w->pct), V(w->dotted)}));
  AssertionAddProp(a, Eq(V(w->empty), C(0)));
  return a;
}

// Extern constants, one renamed for Lean as Foo.f', beside variables named
// ext and Foo.
inline Assertion *ExternSymbols(CatalogueWorld *w) {
  Assertion *a = AssertionNew();
  AssertionAddProp(a, Eq(V(w->ext), V(w->ext_named)));
  AssertionAddProp(a, Pred(w->pred, {V(w->lean_f), V(w->foo)}));
  return a;
}

// A record-typed existential first, one used and one unused Z existential.
inline Assertion *Exists(CatalogueWorld *w) {
  Assertion *a = AssertionNew();
  Declare(&a->exist_list, w->e_rec, &w->env, CoreTypeNewFreeRef(w->record_type));
  Declare(&a->exist_list, w->e_unused, &w->env);
  Declare(&a->exist_list, w->e_used, &w->env);
  AssertionAddProp(a, Eq(V(w->y), V(w->e_used)));
  return a;
}

// A type parameter A as a context type binder, xs : list A, a : A.
inline Assertion *TypeParam(CatalogueWorld *w) {
  Assertion *a = AssertionNew();
  BinderGroupAddType(&a->context_binders, static_cast<int32_t>(w->type_a), "A", CoreKindNewStar());
  PolyTypeList *types = PolyTypeListNew();
  PolyTypeListAppend(PolyTypeApp(w->type_a, PolyTypeListNew()), types);
  AssertionAddProp(a, PropNewPred(w->pred, types, Args({V(w->xs), V(w->a_val)})));
  return a;
}

// A local table binding i to y + 1, and a cell at p's address holding v
// beside a logic variable named p.
inline Assertion *Locals(CatalogueWorld *w) {
  Assertion *a = AssertionNew();
  ExprVal *value = Add(V(w->y), C(1));
  LocalInsert(w->i->id, value, a->local_list);
  ExprValFree(value);
  AssertionAddProp(a, Eq(V(w->p_logic), C(0)));
  AssertionAddSep(a, SepNewDataAt(V(w->p->addr_id), NimbratypeInt(0), V(w->v)));
  return a;
}

// forall x, x == y, beside a free x.
inline Assertion *Quantifier(CatalogueWorld *w) {
  Assertion *a = AssertionNew();
  AssertionAddProp(a, PropNewQuant(PROP_FORALL, w->x, "x", CZ(), Eq(V(w->x), V(w->y))));
  AssertionAddProp(a, Eq(V(w->x_other), C(2)));
  return a;
}

// A function pointer v that is g, whose Require mentions w.
inline Assertion *FunctionPointer(CatalogueWorld *w) {
  Assertion *a = AssertionNew();
  FPSpecListAppend(CreateFPSpec(V(w->v), w->g), a->fp_spec_list);
  AssertionAddProp(a, Eq(V(w->y), C(3)));
  return a;
}

}  // namespace catalogue

inline const CatalogueCase kCatalogue[] = {
    {"empty", "nothing at all", catalogue::Empty},
    {"two_x", "two variables named x, one a context binder", catalogue::TwoX},
    {"pre_state", "an entry value n and a GIVEN variable", catalogue::PreState},
    {"odd_names", "reserved texts, keywords, per-cent signs, no identifiers", catalogue::OddNames},
    {"extern_symbols", "Extern constants and a dotted Lean renaming", catalogue::ExternSymbols},
    {"exists", "existentials of record and Z type, one unused", catalogue::Exists},
    {"type_param", "a type parameter bound in the context", catalogue::TypeParam},
    {"locals", "a local table and a program address", catalogue::Locals},
    {"quantifier", "a bound x beside a free x", catalogue::Quantifier},
    {"function_pointer", "a function pointer with a specification", catalogue::FunctionPointer},
};

// Declares in the context group every free variable and type variable of
// the case that none of its groups declares (program addresses stay free:
// they are written by name), so that a statement printed from it is closed.
// Shared by the proof-text views of tool_assertions and their tests.
inline void DeclareUndeclaredFreeVars(CatalogueWorld *w, Assertion *a) {
  SymbolEnv *env = &w->env;
  auto declared = [&](int32_t id) {
    return BinderGroupFindById(&a->context_binders, id) != nullptr ||
           BinderGroupFindById(&a->given_vars, id) != nullptr ||
           BinderGroupFindById(&a->exist_list, id) != nullptr;
  };
  IdList *types = CollectTypeVars(a, env);
  for (const IdList *n = types; n != nullptr; n = n->next) {
    int32_t id = static_cast<int32_t>(n->id);
    const atype *decl = EnvFindAtypeById(id, env);
    if (declared(id) || decl == nullptr) continue;
    BinderGroupAddType(&a->context_binders, id, decl->name, CoreKindNewStar());
  }
  IdListFree(types);
  IdList *vars = AssertionCollectAllVars(a, env);
  for (const IdList *n = vars; n != nullptr; n = n->next) {
    int32_t id = static_cast<int32_t>(n->id);
    LogicVar *var = EnvFindLogicVarById(id, env);
    if (declared(id) || var == nullptr || !Not_Addr(id, env)) continue;
    CoreType *type = LogicVarCoreType(var);
    if (type == nullptr) continue;
    BinderGroupAddTerm(&a->context_binders, id, var->name, CoreTypeRetain(type));
  }
  IdListFree(vars);
}


inline const CatalogueCase *CatalogueFind(const char *name) {
  for (const CatalogueCase &c : kCatalogue) {
    if (std::strcmp(c.name, name) == 0) return &c;
  }
  return nullptr;
}
