// Entailment drivers and specification application with the solvers: the
// specifications are lowered from C text without loading rule texts, so the
// strategy solver finds no rule and separation-atom unification and the
// entailment service do the work.
#include <gtest/gtest.h>

#include <string>

#include "SymExec/SymExec/AutoVcReport.h"
#include "SymExec/SymExec/CexprExecState.h"
#include "SymExec/middle_end/SymExecutor.h"
#include "assertions/nameless.h"
#include "assertions/prop.h"
#include "common/diag.h"
#include "common/list.h"
#include "common/trace.h"
#include "semantics/ctype.h"
#include "tests/SymExec/spec_apply_fixture.h"
#include "tests/common/child_run.h"

namespace {

using spec_apply_test::SpecWorld;
using spec_apply_test::WhereMapNew;
using spec_apply_test::WhereTerm;

const char kSpecs[] = R"(
void write_p(int *p)
  /*@ Require *p == 1
      Ensure *p == 2 */;

void cells(int *p, int *q)
  /*@ Require *p == 1 && *q == 2
      Ensure emp */;

void only_p(int *p, int *q)
  /*@ Require *p == 1
      Ensure emp */;

void square(int x)
  /*@ Require x * x == 4
      Ensure emp */;

void negative(int x)
  /*@ Require x < 0
      Ensure emp */;

void positive(int x)
  /*@ Require x > 0
      Ensure emp */;

void positive_too(int x)
  /*@ Require x >= 1
      Ensure emp */;

void two_branches(int x)
  /*@ Require x < 0 || x > 0
      Ensure emp */;

int with_inferred(int *p)
  /*@ With (v: Z)
      Require *p == v
      Ensure __return == v && *p == v */;

int with_free(int x)
  /*@ With (v: Z) (w: Z)
      Require x == 1
      Ensure __return == v */;

void by_value(int a, int b)
  /*@ Require a == 1 && b == 2
      Ensure emp */;
)";

CTypeList *IntSignature(int n, bool pointer) {
  CTypeList *sig = nullptr;
  for (int i = 0; i < n; i++) {
    CType *t = CTypeBasic(CTYPE_INT);
    sig = CTypeListCons(pointer ? CTypePointer(t) : t, sig);
  }
  return sig;
}

ExprValList *Args(SpecWorld &w, std::initializer_list<size_t> params) {
  ExprValList *args = ExprValListNew();
  for (size_t i : params) args = ExprValListAppend(w.Param(i), args);
  return args;
}

int Count(const PartialSolveWit *w) {
  int n = 0;
  for (; w != nullptr; w = w->next) n++;
  return n;
}

bool Contains(const std::string &text, const std::string &part) {
  return text.find(part) != std::string::npos;
}

// ---- EntailPrecondition ---------------------------------------------------------

class EntailTest : public testing::Test {
 protected:
  SpecWorld w{kSpecs};
  // Source: the first Require branch of src; target: the same parameters
  // put into dst's first Require branch.
  std::pair<Assertion *, Assertion *> Goal(const char *src, const char *dst) {
    Assertion *source = w.Caller(src);
    SpecArgs *args = SpecArgsNew(w.Spec(dst));
    size_t n = ClosedBinderListSize(&w.Spec(dst)->param_binders);
    for (size_t i = 0; i < n; i++) {
      ExprVal *p = w.Param(i);
      SpecArgsSetTerm(args, i, p);
      ExprValFree(p);
    }
    SpecPreInstance *pre = SpecArgsInstantiate(args, w.env());
    AsrtListFreshenBinders(pre->require, w.env());
    Assertion *target = AssertionDeepCopy(pre->require->assertion);
    SpecPreInstanceFree(pre);
    SpecArgsFree(args);
    return {source, target};
  }
};

TEST_F(EntailTest, FrameSurvivesInTheResidual) {
  auto [source, target] = Goal("cells", "only_p");
  SolveResult *r = EntailPrecondition(source, target, nullptr, nullptr, w.env());
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->residual, source);
  std::string frame = w.Text(r->residual);
  // q's cell stays, p's cell was taken.
  EXPECT_TRUE(Contains(frame, "store(q, ")) << frame;
  EXPECT_FALSE(Contains(frame, "store(p, ")) << frame;
  ASSERT_EQ(Count(r->witnesses->partial_solve), 1);
  SolveResultFree(r);
  AssertionFree(target);
}

TEST_F(EntailTest, MissingCellGivesNoResult) {
  // The false twin: the target asks for q's cell, which the source lacks.
  auto [source, target] = Goal("only_p", "cells");
  SolveResult *r = EntailPrecondition(source, target, nullptr, nullptr, w.env());
  EXPECT_EQ(r, nullptr);
  AssertionFree(source);
  AssertionFree(target);
}

TEST_F(EntailTest, UndecidedPropositionBecomesTheResidue) {
  auto [source, target] = Goal("positive", "square");
  SolveResult *r = EntailPrecondition(source, target, nullptr, nullptr, w.env());
  ASSERT_NE(r, nullptr);
  ASSERT_EQ(Count(r->witnesses->partial_solve), 1);
  PartialSolveWit *wit = r->witnesses->partial_solve;
  ASSERT_NE(wit->pure, nullptr);
  ASSERT_NE(wit->pure->prop_list, nullptr);
  std::string residue = w.Text(wit->pure);
  EXPECT_TRUE(Contains(residue, "*")) << residue;
  ASSERT_NE(wit->scopes, nullptr);
  EXPECT_STREQ(wit->scopes->head->str, "core");
  SolveResultFree(r);
  AssertionFree(target);
}

TEST_F(EntailTest, ProvedPropositionLeavesAnEmptyResidue) {
  auto [source, target] = Goal("positive", "positive_too");
  SolveResult *r = EntailPrecondition(source, target, nullptr, nullptr, w.env());
  ASSERT_NE(r, nullptr);
  ASSERT_EQ(Count(r->witnesses->partial_solve), 1);
  EXPECT_EQ(r->witnesses->partial_solve->pure->prop_list, nullptr);
  SolveResultFree(r);
  AssertionFree(target);
}

TEST_F(EntailTest, RefutedPropositionGivesNoResult) {
  auto [source, target] = Goal("positive", "negative");
  SolveResult *r = EntailPrecondition(source, target, nullptr, nullptr, w.env());
  EXPECT_EQ(r, nullptr);
  AssertionFree(source);
  AssertionFree(target);
}

TEST_F(EntailTest, WhileCheckingNoWitnessButInScopesRecords) {
  VcCheckingActive = 1;
  auto [source, target] = Goal("positive", "square");
  SolveResult *r = EntailPrecondition(source, target, nullptr, nullptr, w.env());
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->witnesses->partial_solve, nullptr);
  SolveResultFree(r);
  AssertionFree(target);

  auto [source2, target2] = Goal("positive", "square");
  r = EntailPreconditionInScopes(source2, target2, nullptr, w.env());
  ASSERT_NE(r, nullptr);
  ASSERT_EQ(Count(r->witnesses->partial_solve), 1);
  // Checking: the scopes as given (none), no "core" in front.
  EXPECT_TRUE(StringListIsEmpty(r->witnesses->partial_solve->scopes));
  SolveResultFree(r);
  AssertionFree(target2);
  VcCheckingActive = 0;

  auto [source3, target3] = Goal("positive", "square");
  r = EntailPreconditionInScopes(source3, target3, nullptr, w.env());
  ASSERT_NE(r, nullptr);
  ASSERT_EQ(Count(r->witnesses->partial_solve), 1);
  EXPECT_STREQ(r->witnesses->partial_solve->scopes->head->str, "core");
  SolveResultFree(r);
  AssertionFree(target3);
}

TEST_F(EntailTest, TraceHeadingShowsCoreOnlyOutsideChecks) {
  for (int checking : {0, 1}) {
    SCOPED_TRACE(checking);
    ChildResult r = RunPlainInChild([&] {
      auto [source, target] = Goal("positive", "positive_too");
      StringList *scopes = StringListAppend(xstrdup("post"), StringListNew());
      VcCheckingActive = checking;
      ExecInfoOutput = 1;
      SolveResult *res = EntailPrecondition(source, target, nullptr, scopes, w.env());
      fflush(stdout);
      exit(res != nullptr ? 0 : 3);
    });
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(Contains(r.out, "Solve entailment, Scope: core post"), checking == 0) << r.out;
    EXPECT_EQ(Contains(r.out, "Solve entailment, Scope: post\n"), checking == 1) << r.out;
  }
}

TEST_F(EntailTest, FailureHintsWithTheTraceOn) {
  struct Case {
    const char *name;
    const char *src;
    const char *dst;
    std::vector<std::string> hints;
  };
  std::string rule(93, '=');
  const Case cases[] = {
      {"Refuted", "positive", "negative",
       {"SMT find a False Prop\n", "Source Proposition is:\n", "Target Proposition is:\n",
        rule + "\n"}},
      {"SeparationResidue", "only_p", "cells",
       {"Target assertion cannot be fully solved\n", "The Sep is:\n", rule + "\n"}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    ChildResult r = RunPlainInChild([&] {
      auto [source, target] = Goal(c.src, c.dst);
      ExecInfoOutput = 1;
      SolveResult *res = EntailPrecondition(source, target, nullptr, nullptr, w.env());
      if (res != nullptr) exit(3);
      FatalSymexecError("stop");
    });
    EXPECT_EQ(r.exitCode, 1);
    size_t at = r.err.find("fatal error: stop\n");
    ASSERT_EQ(at, 0u) << r.err;
    for (const std::string &h : c.hints) {
      size_t next = r.err.find(h, at);
      EXPECT_NE(next, std::string::npos) << h << "\n" << r.err;
      if (next != std::string::npos) at = next;
    }
  }
  // Without the trace no hints are attached.
  ChildResult quiet = RunPlainInChild([&] {
    auto [source, target] = Goal("positive", "negative");
    if (EntailPrecondition(source, target, nullptr, nullptr, w.env()) != nullptr) exit(3);
    FatalSymexecError("stop");
  });
  EXPECT_EQ(quiet.err, "fatal error: stop\n");
}

}  // namespace
