// A built-in environment with named logic variables and short builders of
// terms, propositions and atoms, for the term-level tests.
#pragma once

#include <gtest/gtest.h>

#include <initializer_list>
#include <map>
#include <memory>
#include <string>

#include "SymExec/SymExec/LocalList.h"
#include "assertions/assertion.h"
#include "assertions/binder.h"
#include "assertions/expr_val.h"
#include "assertions/poly_type.h"
#include "assertions/prop.h"
#include "semantics/env.h"
#include "semantics/prelude.h"
#include "tests/assertions/dump.h"
#include "tests/assertions/owned.h"

// Gives term-level tests a fresh symbol environment and short builders for variables, constants,
// types, propositions, separation predicates and binder declarations. Names go through one map, so
// the same name in two builders denotes the same logic variable within a test, while each call
// still makes a new node. SetUp has to run before the first builder that takes a name, because
// creating a variable writes to the environment. The dump helpers read that same environment, so
// terms must be dumped before TearDown frees it.
constexpr uint32_t kAtypeZ = 1;
constexpr uint32_t kAtypeNat = 2;
constexpr uint32_t kAtypeList = 4;

class LogicEnvTest : public testing::Test {
 protected:
  SymbolEnv env;

  void SetUp() override {
    EnvInitBuiltin(&env);
    // This takes no environment, so the state it clears lies outside the fixture; clearing it here
    // and again in TearDown keeps one test's terms from influencing the next.
    ExprValRealsUsedReset();
    InstallLocalListCallbacks();
  }
  void TearDown() override {
    EnvFree(&env);
    ExprValRealsUsedReset();
    // The callbacks were installed without reference to this object and would otherwise stay in
    // force after the fixture is gone.
    AssertionLocalListCallbacksReset();
  }

  // The id of the logic variable of that name, created on first use.
  int32_t Id(const std::string &name) {
    auto it = ids_.find(name);
    if (it != ids_.end()) return it->second;
    LogicVar *var = EnvNewLogicVar(LOGIC_FREE, name.c_str(), &env);
    LogicVarTypeSetMono(var, CZ());  // typed, so that assertions can declare it
    int32_t id = var->id;
    ids_[name] = id;
    return id;
  }

  ExprVal *V(const std::string &name) { return ExprValNewVar(Id(name)); }
  // LocalInsert of a value the caller hands over (the table keeps a copy).
  static int32_t Insert(int32_t id, ExprVal *value, LocalList *table) {
    int32_t done = LocalInsert(id, value, table);
    // The value is freed whatever the insert returned, so the caller must not use or free it after
    // the call.
    ExprValFree(value);
    return done;
  }
  static ExprVal *C(uint64_t n) { return ExprValNewConst(n); }
  static ExprVal *Bound(uint64_t index, std::initializer_list<ExprVal *> args = {}) {
    LogicVarRef ref;
    LogicVarRefOfIndex(&ref, index);
    return ExprValNewRefApp(ref, PolyTypeListNew(), List(args));
  }
  static ExprValList *List(std::initializer_list<ExprVal *> items) {
    ExprValList *list = ExprValListNew();
    for (ExprVal *e : items) ExprValListAppend(e, list);
    return list;
  }
  static PolyTypeList *Types(std::initializer_list<PolyType *> items) {
    PolyTypeList *list = PolyTypeListNew();
    for (PolyType *t : items) PolyTypeListAppend(t, list);
    return list;
  }
  static PolyType *TZ() { return PolyTypeApp(kAtypeZ, PolyTypeListNew()); }
  static PolyType *TNat() { return PolyTypeApp(kAtypeNat, PolyTypeListNew()); }
  static PolyType *TListOf(PolyType *t) { return PolyTypeApp(kAtypeList, Types({t})); }

  ExprVal *App(const std::string &f, std::initializer_list<ExprVal *> args) {
    // The arguments are built before this body runs, so in App("f", {V("x")}) a new x is created
    // before a new f.
    return ExprValNewApp(Id(f), PolyTypeListNew(), List(args));
  }
  ExprVal *TApp(const std::string &f, std::initializer_list<PolyType *> types,
                std::initializer_list<ExprVal *> args) {
    return ExprValNewApp(Id(f), Types(types), List(args));
  }
  static ExprVal *Add(ExprVal *a, ExprVal *b) { return ExprValNewBinop(EXPR_BINOP_ADD, a, b); }
  static Prop *Eq(ExprVal *a, ExprVal *b) { return PropNewCompare(PROP_EQ, a, b); }
  Prop *Pred(const std::string &p, std::initializer_list<ExprVal *> args) {
    return PropNewPred(Id(p), PolyTypeListNew(), List(args));
  }
  Sep *SPred(const std::string &p, std::initializer_list<ExprVal *> args) {
    return SepNewPred(Id(p), PolyTypeListNew(), List(args));
  }
  static CoreType *CZ() { return CoreTypeNewFreeRef(kAtypeZ); }
  static CoreType *CNat() { return CoreTypeNewFreeRef(kAtypeNat); }

  // Declares the variable of that name (typed Z) in a group.
  void DeclareIn(BinderGroup *group, const std::string &name) {
    BinderGroupAddTerm(group, Id(name), name.c_str(), CZ());
  }
  static PolyType *TVar(uint32_t atype_id) { return PolyTypeApp(atype_id, PolyTypeListNew()); }
  static PolyType *TBound(uint64_t index) {
    LogicTypeRef ref;
    LogicTypeRefOfIndex(&ref, index);
    // The reference is an index instead of a type id, so no entry of the environment is named
    // here.
    return PolyTypeNewAppOf(ref, PolyTypeListNew());
  }

  std::string D(const ExprVal *e) { return DumpExprVal(e, &env); }
  std::string D(const Prop *p) { return DumpProp(p, &env); }
  std::string D(const Sep *s) { return DumpSep(s, &env); }
  std::string D(const Assertion *a) { return DumpAssertion(a, &env); }
  std::string D(const FuncSpec *s) { return DumpFuncSpec(s, &env); }

 private:
  // googletest builds a new fixture object per test, so the map starts empty together with the
  // environment its ids point into.
  std::map<std::string, int32_t> ids_;
};
