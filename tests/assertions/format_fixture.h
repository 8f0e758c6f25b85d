// Fixture for the basic and primary format tests: the catalogue's world plus
// existential variables q, a, r (created in that order, so ascending ids) and
// builders of states whose program variable p is bound to its address
// variable, as the executor's addressable form binds it.
#pragma once

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>

#include "SymExec/SymExec/LocalList.h"
#include "assertions/state_list.h"
#include "frontend/partial_stmt.h"
#include "tests/assertions/assertion_catalogue.h"
#include "tests/assertions/dump.h"

class FormatFixture : public testing::Test {
 protected:
  CatalogueWorld w;
  int32_t q = 0, a = 0, r = 0;

  void SetUp() override {
    CatalogueWorldInit(&w);
    q = catalogue::NewVar(&w, "q", catalogue::CZ(), LOGIC_GEN_EXISTS);
    a = catalogue::NewVar(&w, "a", catalogue::CZ(), LOGIC_GEN_EXISTS);
    r = catalogue::NewVar(&w, "r", catalogue::CZ(), LOGIC_GEN_EXISTS);
  }
  void TearDown() override { CatalogueWorldFree(&w); }

  static std::string Suffixed(const char *name, int32_t id) {
    return name + std::string("_") + std::to_string(id);
  }
  static Sep *Store(ExprVal *addr, ExprVal *value) {
    return SepNewDataAt(addr, NimbratypeInt(0), value);
  }
  static Prop *Gt(ExprVal *left, ExprVal *right) { return PropNewCompare(PROP_GT, left, right); }
  static Assertion *Make(std::initializer_list<Prop *> props, std::initializer_list<Sep *> seps) {
    Assertion *assertion = AssertionNew();
    for (Prop *p : props) AssertionAddProp(assertion, p);
    for (Sep *s : seps) AssertionAddSep(assertion, s);
    return assertion;
  }
  // Binds the program variable to value, a plain binding.
  static void Bind(Assertion *assertion, const ProgVar *var, ExprVal *value) {
    LocalInsert(var->id, value, assertion->local_list);
    ExprValFree(value);
  }
  static PolyType *ListOf(PolyType *element) {
    return PolyTypeApp(4, PolyTypeListAppend(element, PolyTypeListNew()));
  }
  static PolyType *Pair(PolyType *first, PolyType *second) {
    return PolyTypeApp(5, PolyTypeListAppend(second, PolyTypeListAppend(first, PolyTypeListNew())));
  }
};

// An invariant case holding one branch group of the given states; release
// with FreeCase.
inline InvCase *CaseWithStates(AssertionList *states) {
  InvCase *c = InvCaseNew(xstrdup("c1"), nullptr, 0, nullptr, InvCaseListEmpty());
  c->states = BranchGroupListAppend(BranchGroupNew("b", states), BranchGroupListEmpty());
  return c;
}

inline void FreeCase(InvCase *c) { InvCaseListFree(c); }
