// A built-in environment with typed logic variables and function symbols,
// and short builders of cells, predicates, mappings and assertions, for the
// substitution and unification tests.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <initializer_list>
#include <map>
#include <regex>
#include <string>

#include "SymExec/SymExec/Witness.h"
#include "assertions/assertion.h"
#include "assertions/binder.h"
#include "assertions/expr_val.h"
#include "assertions/func_spec.h"
#include "assertions/inner_format.h"
#include "assertions/mapping.h"
#include "assertions/poly_type.h"
#include "assertions/prop.h"
#include "common/hashmap.h"
#include "compiler/logic_type.h"
#include "semantics/env.h"
#include "semantics/nimbratype.h"
#include "tests/assertions/logic_fixture.h"

// Builds inputs for the substitution and unification tests by name and renders the results back as
// short text. Terms, cells and binders live in the env inherited from LogicEnvTest, and fns_
// remembers the id of each symbol, special variable or type made here, so a name keeps its id for
// the whole test. A test fills assertions or mappings, runs the code under test, and compares
// through Text, Binding, Inst and Exists. Ids are stripped from the rendered names, so
// expectations do not depend on allocation order. The deleters let unique pointers release the
// C-style objects.
struct MappingDeleter {
  void operator()(intMapping *m) const { intMappingFree(m); }
};
using MappingPtr = std::unique_ptr<intMapping, MappingDeleter>;
struct SolveResultDeleter {
  void operator()(SolveResult *r) const { SolveResultFree(r); }
};
using SolveResultPtr = std::unique_ptr<SolveResult, SolveResultDeleter>;

// Passed to CoreTypeNewFreeRef as a type id, so it has to agree with the numbering of the built-in
// environment; Fp and ExistFp both depend on it.
constexpr uint32_t kAtypeFp32 = 10;

class UnifyFixture : public LogicEnvTest {
 protected:
  // A function symbol of type Z -> ... -> Z (one Z per argument), applied.
  ExprVal *F(const std::string &name, std::initializer_list<ExprVal *> args) {
    // Fn looks up by name alone: after F("f", {a}), a call of "f" with two arguments would still
    // get the one-argument type.
    return ExprValNewApp(Fn(name, static_cast<int>(args.size())), PolyTypeListNew(), List(args));
  }
  int32_t Fn(const std::string &name, int arity) {
    auto it = fns_.find(name);
    if (it != fns_.end()) return it->second;
    CoreType *type = CZ();
    // The type grows from the result outwards: arity 2 goes from Z to Z -> Z and then to Z -> (Z
    // -> Z).
    for (int i = 0; i < arity; i++) type = CoreTypeNewArrow(CZ(), type);
    LogicVar *var = EnvNewLogicVar(LOGIC_FREE, name.c_str(), &env);
    LogicVarTypeSetMono(var, type);
    fns_[name] = var->id;
    return var->id;
  }
  // A variable of another category or type, made on first use.
  int32_t Special(const std::string &name, LogicVarCategory category, uint32_t atype_id) {
    // On a hit the category and type passed in are ignored, so a name must keep one kind
    // throughout a test.
    auto it = fns_.find(name);
    if (it != fns_.end()) return it->second;
    LogicVar *var = EnvNewLogicVar(category, name.c_str(), &env);
    LogicVarTypeSetMono(var, CoreTypeNewFreeRef(atype_id));
    fns_[name] = var->id;
    return var->id;
  }
  ExprVal *Extern(const std::string &name) {
    return ExprValNewVar(Special(name, LOGIC_EXTERN, kAtypeZ));
  }
  ExprVal *Fp(const std::string &name) {
    return ExprValNewVar(Special(name, LOGIC_FREE, kAtypeFp32));
  }
  // A type constant of kind *, standing for a type existential.
  int32_t TypeVar(const std::string &name) {
    // Type ids share fns_ with variable ids, so a type and a variable made through this map cannot
    // have the same name.
    auto it = fns_.find(name);
    if (it != fns_.end()) return it->second;
    atype *t = EnvAddAtype(name.c_str(), KindStar(), &env);
    fns_[name] = t->id;
    return t->id;
  }

  static Sep *Cell(ExprVal *addr, ExprVal *value) {
    return SepNewDataAt(addr, NimbratypeInt(0), value);
  }
  static Sep *Cell64(ExprVal *addr, ExprVal *value) {
    return SepNewDataAt(addr, NimbratypeInt64(0), value);
  }
  Sep *TPred(const std::string &p, std::initializer_list<PolyType *> types,
             std::initializer_list<ExprVal *> args) {
    return SepNewPred(Id(p), Types(types), List(args));
  }
  Prop *TPropPred(const std::string &p, std::initializer_list<PolyType *> types,
                  std::initializer_list<ExprVal *> args) {
    return PropNewPred(Id(p), Types(types), List(args));
  }

  void Exist(Assertion *a, const std::string &name) {
    BinderGroupAddTerm(&a->exist_list, Id(name), name.c_str(), CZ());
  }
  // Takes its id from Special with the arguments Fp uses, so ExistFp(a, "x") and Fp("x") agree
  // whichever comes first.
  void ExistFp(Assertion *a, const std::string &name) {
    BinderGroupAddTerm(&a->exist_list, Special(name, LOGIC_FREE, kAtypeFp32), name.c_str(),
                       CoreTypeNewFreeRef(kAtypeFp32));
  }
  void ExistType(Assertion *a, const std::string &name) {
    BinderGroupAddType(&a->exist_list, TypeVar(name), name.c_str(), CoreKindNewStar());
  }
  static void AddFPSpec(Assertion *a, FPSpec *spec) {
    if (a->fp_spec_list == nullptr) a->fp_spec_list = FPSpecListNew();
    FPSpecListAppend(spec, a->fp_spec_list);
  }

  // A mapping with the given keys unbound.
  static intMapping *Keys(std::initializer_list<int32_t> ids) {
    intMapping *m = intMappingNew();
    // A null value marks an existential that is known but has no value yet, which Binding reports
    // apart from an absent key.
    for (int32_t id : ids) intMappingInsert(static_cast<uint32_t>(id), nullptr, m);
    return m;
  }
  static void Bind(intMapping *m, int32_t id, ExprVal *value) {
    intMappingInsert(static_cast<uint32_t>(id), mappingValueOfExprVal(value, 1), m);
  }
  static void BindType(intMapping *m, int32_t id, PolyType *type) {
    intMappingInsert(static_cast<uint32_t>(id), mappingValueOfPolyType(type, 1), m);
  }
  // The binding of id in the inner format; "unbound" or "missing".
  std::string Binding(const intMapping *m, int32_t id) {
    // Must come before the lookup: a null from intMappingFind means unbound only once the key is
    // known to be present.
    if (!intMappingContains(static_cast<uint32_t>(id), m)) return "missing";
    MappingValue *v = intMappingFind(static_cast<uint32_t>(id), m);
    if (v == nullptr) return "unbound";
    if (v->tag == MAPPING_VALUE_POLY_TYPE) return Text(static_cast<const PolyType *>(v->payload));
    return Text(static_cast<const ExprVal *>(v->payload));
  }
  // The instantiation of id in a solve result; "none" when absent.
  std::string Inst(const SolveResult *r, int32_t id) {
    // An absent key and a null value both read as none. Payloads carry no tag here and are taken
    // as terms.
    int found = 0;
    void *v = HashMapFind(r->exist_mapping, IntToHashKey(id), &found);
    return v != nullptr ? Text(static_cast<const ExprVal *>(v)) : "none";
  }

  std::string Text(const ExprVal *e) { return Own(ExprValToStrInner(e, &env)); }
  std::string Text(const PolyType *t) { return Own(PolyTypeToStrInner(t, &env)); }
  std::string Text(const Prop *p) { return Own(PropToStrInner(p, &env)); }
  std::string Text(const Sep *s) { return Own(SepToStrInner(s, &env)); }
  // Propositions, then atoms, then specifications, joined by "; ".
  std::string Text(const Assertion *a) {
    // Neither the existential group nor local_list is rendered, so a change there has to be
    // checked separately, the group through Exists.
    std::string out;
    auto add = [&](const std::string &s) { out += (out.empty() ? "" : "; ") + s; };
    for (const PropList *p = a->prop_list; p != nullptr; p = p->next) add(Text(p->prop));
    for (const SepList *s = a->sep_list; s != nullptr; s = s->next) add(Text(s->sep));
    if (a->fp_spec_list != nullptr) {
      for (const FPSpecListNode *n = a->fp_spec_list->head; n != nullptr; n = n->next) {
        add(Own(FPSpecTextInner(n->spec, &env, nullptr)));
      }
    }
    return out.empty() ? "emp" : out;
  }
  // The names of the existential group in order, "-" when empty.
  static std::string Exists(Assertion *a) {
    std::string out;
    for (size_t i = 0; i < BinderGroupSize(&a->exist_list); i++) {
      out += (out.empty() ? "" : " ") + std::string(BinderGroupAt(&a->exist_list, i)->name);
    }
    // A dash and not an empty string, which Want in the solver tests reads as not checked.
    return out.empty() ? "-" : out;
  }

 private:
  // The inner format suffixes names with their ids; the tests name
  // variables by their written names only.
  static std::string Own(char *text) {
    std::string out = text != nullptr ? text : "<null>";
    free(text);
    // For example store(p_41, v_57, I32) becomes store(p, v, I32), while has_permission keeps its
    // underscore because no digit follows it. Two variables with the same written name and
    // different ids look alike afterwards.
    return std::regex_replace(out, std::regex("([A-Za-z][A-Za-z0-9]*)_[0-9]+"), "$1");
  }
  std::map<std::string, int32_t> fns_;
};
