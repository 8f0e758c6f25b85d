// Specification application before the solve: outcome records, internal
// specifications, the argument and type-argument checks of ApplyFuncSpec,
// WithArgCheck, the failure hints, prefill without annotation and the
// partial-solve count checks. Everything here stops before an entailment is
// attempted, or never needs one.
#include <gtest/gtest.h>

#include <string>

#include "SymExec/SymExec/CexprExecState.h"
#include "SymExec/middle_end/SymExecutor.h"
#include "assertions/nameless.h"
#include "assertions/poly_type.h"
#include "assertions/prop.h"
#include "common/diag.h"
#include "common/list.h"
#include "semantics/ctype.h"
#include "tests/SymExec/spec_apply_fixture.h"
#include "tests/common/child_run.h"

namespace {

using spec_apply_test::SpecWorld;
using spec_apply_test::WhereMapNew;
using spec_apply_test::WhereTerm;
using spec_apply_test::WhereType;

const char kSpecs[] = R"(
int callee(int x)
  /*@ With (v: Z)
      Require x == v
      Ensure __return == v */;

int poly(int x)
  /*@ With {A :: *} (l : list A) (n : Z)
      Require x == n
      Ensure __return == n */;

void two(int a, int b)
  /*@ Require a < b
      Ensure emp */;

void caller(int p, int q)
  /*@ Require p == 1 && q == 2
      Ensure emp */;
)";

Assertion *State(int32_t value) {
  Assertion *a = AssertionNew();
  AssertionAddProp(a, PropNewCompare(PROP_EQ, ExprValNewConst(static_cast<uint64_t>(value)),
                                     ExprValNewConst(static_cast<uint64_t>(value))));
  return a;
}

std::string Branches(const AssertionList *list) {
  std::string out;
  for (; list != nullptr; list = list->next) {
    out += std::to_string(static_cast<int>(list->assertion->prop_list != nullptr
                                               ? list->assertion->prop_list->prop->compare.left
                                                     ->const_value
                                               : 0));
  }
  return out;
}

// ---- ExecOutcomeMerge ---------------------------------------------------------

TEST(ExecOutcomeTest, MergeTable) {
  struct Case {
    const char *name;
    int first;   // states in the first record; -1 for none
    int second;  // -1 for none, -2 for the first record itself
    const char *want;
  };
  const Case cases[] = {
      {"BothNone", -1, -1, "none"},   {"FirstNone", -1, 2, "12"}, {"SecondNone", 2, -1, "12"},
      {"Both", 2, 1, "121"},          {"Itself", 2, -2, "12"},    {"EmptyFirst", 0, 1, "1"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    auto make = [](int n) -> ExecOutcome * {
      if (n < 0) return nullptr;
      AssertionList *list = nullptr;
      for (int i = 1; i <= n; i++) list = AssertionListAppend(State(i), list);
      WitnessSet *set = WitnessSetNew();
      set->safety = SafetyCheckerWitMake(State(9), nullptr, nullptr);
      return ExecOutcomeNew(list, set);
    };
    ExecOutcome *first = make(c.first);
    ExecOutcome *second = c.second == -2 ? first : make(c.second);
    ExecOutcome *merged = ExecOutcomeMerge(first, second);
    if (merged == nullptr) {
      EXPECT_STREQ(c.want, "none");
      continue;
    }
    EXPECT_EQ(Branches(merged->states), c.want);
    int safety = 0;
    for (SafetyCheckerWit *w = merged->witnesses->safety; w != nullptr; w = w->next) safety++;
    int want_safety = (c.first >= 0 ? 1 : 0) + (c.second >= 0 ? 1 : 0);
    EXPECT_EQ(safety, want_safety);
    ExecOutcomeFree(merged);
  }
}

// ---- InternalSpecNew ----------------------------------------------------------

TEST(InternalSpecTest, ClosesOverWithAndKeepsTheLists) {
  SpecWorld w(kSpecs);
  Assertion *branch = w.Caller("caller");
  // The caller's parameters become the With variables of the new specification.
  BinderGroup with;
  BinderGroupInit(&with);
  BinderGroupAddCopy(&with, BinderGroupAt(&branch->context_binders, 0));
  size_t context_before = BinderGroupSize(&branch->context_binders);
  FuncSpec *spec = InternalSpecNew(&with, AssertionListPrepend(AssertionDeepCopy(branch), nullptr),
                                   AssertionListPrepend(branch, nullptr), ExprValNewConst(3));
  EXPECT_STREQ(spec->name, "default");
  EXPECT_EQ(ClosedBinderListSize(&spec->with_binders), 1u);
  EXPECT_EQ(spec->with_count, 1u);
  EXPECT_EQ(ClosedBinderListSize(&spec->type_binders), 0u);
  EXPECT_EQ(ClosedBinderListSize(&spec->param_binders), 0u);
  EXPECT_EQ(spec->post.ret.kind, static_cast<uint32_t>(SPEC_RETURN_EXPR));
  EXPECT_EQ(spec->derived_by, nullptr);
  EXPECT_EQ(spec->next, nullptr);
  // Closed: the With variable left the context of both branches.
  EXPECT_EQ(BinderGroupSize(&spec->require->assertion->context_binders), context_before - 1);
  EXPECT_EQ(BinderGroupSize(&spec->post.ensure->assertion->context_binders), context_before - 1);
  // A deep copy survives the original (ASan watches).
  FuncSpec *copy = FuncSpecDeepCopy(spec);
  FuncSpecFree(spec);
  EXPECT_EQ(ClosedBinderListSize(&copy->with_binders), 1u);
  FuncSpecFree(copy);
}

TEST(InternalSpecTest, NoReturnNoWith) {
  BinderGroup with;
  BinderGroupInit(&with);
  FuncSpec *spec = InternalSpecNew(&with, AssertionListPrepend(State(1), nullptr),
                                   AssertionListPrepend(State(2), nullptr), nullptr);
  EXPECT_EQ(spec->post.ret.kind, static_cast<uint32_t>(SPEC_RETURN_NONE));
  EXPECT_EQ(spec->with_count, 0u);
  FuncSpecFree(spec);
}

// ---- ApplyFuncSpec checks before the solve -------------------------------------

struct ApplyCase {
  const char *name;
  const char *callee;
  // where entries: "t:NAME=Z", "t:NAME=list" (unapplied), "v:NAME=N" (a constant)
  std::vector<std::string> where;
  int args;        // number of arguments (constants 1, 2, ...); -1: none and no signature
  int signature;   // signature entries; -1 for none
  const char *want;
};

PolyType *ListCtor(SymbolEnv *env) {
  // The list constructor without its argument has kind * -> *.
  atype *list = EnvLookupAtype("list", env);
  return PolyTypeApp(static_cast<uint32_t>(list->id), PolyTypeListNew());
}

void RunApply(SpecWorld &w, const ApplyCase &c) {
  Assertion *caller = w.Caller("caller");
  HashMap *where = WhereMapNew();
  for (const std::string &e : c.where) {
    std::string name = e.substr(2, e.find('=') - 2);
    std::string value = e.substr(e.find('=') + 1);
    if (e[0] == 't') {
      WhereType(where, name.c_str(),
                value == "Z" ? PolyTypePrimitive(POLY_TYPE_Z) : ListCtor(w.env()));
    } else {
      WhereTerm(where, name.c_str(), ExprValNewConst(std::stoull(value)));
    }
  }
  ExprValList *args = ExprValListNew();
  for (int i = 1; i <= c.args; i++) args = ExprValListAppend(ExprValNewConst(i), args);
  CTypeList *sig = nullptr;
  for (int i = 0; i < c.signature; i++) sig = CTypeListCons(CTypeBasic(CTYPE_INT), sig);
  ApplyFuncSpec(caller, w.env(), sig, w.Spec(c.callee), where, args, APPLY_MODE_CALL, nullptr);
}

TEST(ApplyFuncSpecDeathTest, ChecksBeforeTheSolve) {
  const char *count =
      "Function argument count does not match the selected specification and signature";
  const ApplyCase cases[] = {
      {"TypeArgumentMissing", "poly", {}, 1, 1, "Need to Fill the Type Arguments: A"},
      {"UnknownTypeParameter", "poly", {"t:B=Z"}, 1, 1,
       "Cannot find the type parameter B in the selected spec"},
      {"IncompatibleKind", "poly", {"t:A=list"}, 1, 1, "Type argument A has incompatible kind"},
      {"UnknownWithVariable", "callee", {"v:zz=1"}, 1, 1,
       "Cannot find the With variable zz in the selected spec"},
      {"TooManyArguments", "callee", {}, 2, 2, count},
      {"TooFewArguments", "two", {}, 1, 1, count},
      {"SignatureShorter", "callee", {}, 1, 0, count},
      {"SignatureLonger", "callee", {}, 1, 2, count},
      {"ConflictingArgument", "callee", {"v:x=1"}, 1, 1, "Conflicting function argument x"},
  };
  for (const ApplyCase &c : cases) {
    SCOPED_TRACE(c.name);
    ChildResult r = RunInChild([&] {
      SpecWorld w(kSpecs);
      ApplyCase shifted = c;
      // ConflictingArgument: the bound value 1 against the argument 2.
      if (std::string(c.name) == "ConflictingArgument") {
        Assertion *caller = w.Caller("caller");
        HashMap *where = WhereMapNew();
        WhereTerm(where, "x", ExprValNewConst(1));
        ExprValList *args = ExprValListAppend(ExprValNewConst(2), ExprValListNew());
        CTypeList *sig = CTypeListCons(CTypeBasic(CTYPE_INT), nullptr);
        ApplyFuncSpec(caller, w.env(), sig, w.Spec("callee"), where, args, APPLY_MODE_CALL,
                      nullptr);
      } else {
        RunApply(w, shifted);
      }
    });
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.err.find(c.want), std::string::npos) << r.err;
  }
}

}  // namespace
