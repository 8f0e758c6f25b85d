// Calls evaluated by the expression executor over specifications lowered
// from C text: outcomes named after the caller's branch, a record result
// kept as a temporary, and the choice of the call annotation by branch.
#include <gtest/gtest.h>

#include <string>

#include "SymExec/SymExec/CexprExec.h"
#include "SymExec/SymExec/CexprExecState.h"
#include "SymExec/SymExec/Witness.h"
#include "SymExec/Trans/Cexpr.h"
#include "common/list.h"
#include "semantics/nimbratype.h"
#include "tests/SymExec/spec_apply_fixture.h"
#include "tests/semantics/semantic_support.h"

namespace {

using spec_apply_test::SpecWorld;

const char kText[] =
    "struct P { int a; int b; };\n"
    "struct P mk(int x) /*@ Require 0 <= x Ensure emp */;\n"
    "int num(int x) /*@ Require 0 <= x Ensure __return == x + 1 */;\n"
    "int caller(int x) /*@ Require 0 <= x && x < 10 Ensure emp */;\n";

// A call of the named function on the constant 3.
Cexpr *CallOf(SpecWorld *w, const char *name, Nimbratype *result, CexprCallAnnot *annot) {
  ProgVar *f = EnvLookupProgVar(name, w->env());
  Nimbratype *type = TransType(f->ctype);
  CexprList *args = CexprListAppend(CexprNewRawConst(3, NimbratypeInt(0)), CexprListNew());
  return CexprNewCall(CexprNewVar(f->id, type), args, result, annot);
}

CexprExecStateSet *RunCall(SpecWorld *w, Cexpr *call, const char *branch) {
  Assertion *a = w->Caller("caller", 0, branch);
  return ExprExecFromAssertions(AssertionListPrepend(a, nullptr), call, w->env());
}

void Release(CexprExecStateSet *set) {
  WitnessSetFree(set->witnesses);
  set->witnesses = nullptr;
  CexprExecStateSetFree(set);
}

TEST(CexprExecCallTest, OutcomesAndTemporaries) {
  SpecWorld w(kText, false);
  struct Row {
    const char *name;
    const char *callee;
    bool record;
  };
  const Row rows[] = {
      {"RecordResultIsATemporary", "mk", true},
      {"ScalarResultIsNot", "num", false},
  };
  for (const Row &r : rows) {
    SCOPED_TRACE(r.name);
    Nimbratype *result = r.record ? TransType(EnvLookupProgVar("mk", w.env())->ctype) : NimbratypeInt(0);
    if (r.record) {
      Nimbratype *fn = result;
      result = NimbratypeDeepCopy(fn->function.result);
      NimbratypeFree(fn);
    }
    Cexpr *call = CallOf(&w, r.callee, result, nullptr);
    CexprExecStateSet *set = RunCall(&w, call, "b1");
    ASSERT_NE(set->states, nullptr);
    EXPECT_EQ(set->states->next, nullptr);
    CexprExecState *s = set->states;
    // The outcome carries the caller's branch name.
    ASSERT_NE(s->assertion->branch_name, nullptr);
    EXPECT_STREQ(s->assertion->branch_name, "b1");
    ASSERT_NE(StackTop(s), nullptr);
    if (r.record) {
      ASSERT_NE(s->temps, nullptr);
      EXPECT_EQ(s->temps->type->t, NT_STRUCT);
      EXPECT_TRUE(ExprValEqual(s->temps->addr, StackTop(s)));
      EXPECT_EQ(s->temps->next, nullptr);
    } else {
      EXPECT_EQ(s->temps, nullptr);
    }
    EXPECT_NE(set->witnesses->func_call, nullptr);
    Release(set);
    CexprFree(call);
  }
}

// A clause with the selector "unnamed" applies to a state without branch
// name only; it names a specification the callee does not have.
TEST(CexprExecCallTest, UnnamedSelectorMatchesOnlyUnnamedStates) {
  struct Row {
    const char *name;
    const char *branch;
    const char *want;  // the fatal message, or "" for a successful call
  };
  const Row rows[] = {
      {"NamedStateSkipsTheClause", "b1", ""},
      {"UnnamedStateTakesIt", nullptr, "Cannot find the function spec name nosuch for function num"},
  };
  for (const Row &r : rows) {
    SCOPED_TRACE(r.name);
    std::string out = sem_test::FatalOf([&] {
      SpecWorld w(kText, false);
      StringList *selectors = StringListAppend(xstrdup("unnamed"), StringListNew());
      CexprCallAnnot *annot = CexprCallAnnotNew(nullptr, nullptr, xstrdup("nosuch"), nullptr, nullptr, selectors, nullptr);
      Cexpr *call = CallOf(&w, "num", NimbratypeInt(0), annot);
      CexprExecStateSet *set = RunCall(&w, call, r.branch);
      bool one = set->states != nullptr && set->states->next == nullptr;
      Release(set);
      CexprFree(call);
      exit(one ? 0 : 3);
    });
    if (r.want[0] == 0) {
      EXPECT_EQ(out, "<exit 0>");
    } else {
      EXPECT_EQ(out.rfind(r.want, 0), 0u) << out;
    }
  }
}

}  // namespace
