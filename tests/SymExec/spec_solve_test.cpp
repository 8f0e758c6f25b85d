// Entailment drivers and specification application with the solvers: the
// specifications are lowered from C text without loading rule texts, so the
// strategy solver finds no rule and separation-atom unification and the
// entailment service do the work.
#include <gtest/gtest.h>

#include <string>

#include "SymExec/Paras.h"
#include "SymExec/SymExec/AutoVcReport.h"
#include "SymExec/SymExec/CexprExecState.h"
#include "SymExec/middle_end/SymExecutor.h"
#include "assertions/inner_format.h"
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

// The small integer specifications are chosen in relation to x > 0: x >= 1 follows from it, x < 0
// contradicts it, and x * x == 4 is neither, since x = 2 satisfies it and x = 1 does not. The
// pointer ones differ in which cells they require, and with_free has With variables that its
// Require never mentions.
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

void three(int *p, int *q, int *r)
  /*@ With (a: Z) (b: Z) (c: Z)
      Require *p == a && *q == b && *r == c
      Ensure *p == a + b + c && *q == b && *r == c */;

void three_cells(int *p, int *q, int *r)
  /*@ Require *p == 1 && *q == 2 && *r == 3
      Ensure emp */;

void by_value(int a, int b)
  /*@ Require a == 1 && b == 2
      Ensure emp */;
)";

// Entries are consed on, which is fine as they are identical. The caller of this helper frees the
// list unless a fatal stop ends the process first.
CTypeList *IntSignature(int n, bool pointer) {
  CTypeList *sig = nullptr;
  for (int i = 0; i < n; i++) {
    CType *t = CTypeBasic(CTYPE_INT);
    sig = CTypeListCons(pointer ? CTypePointer(t) : t, sig);
  }
  return sig;
}

// Param looks at the caller state opened last, so this has to run after w.Caller and before
// another state is opened. The numbers are caller positions: {1} passes the second parameter as
// the first argument.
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
  // GoogleTest builds a new fixture object for each test, so every test lowers the texts again and
  // starts with no opened states.
  SpecWorld w{kSpecs};
  // Source: the first Require branch of src; target: the same parameters
  // put into dst's first Require branch.
  std::pair<Assertion *, Assertion *> Goal(const char *src, const char *dst) {
    // The source has to be opened first, because Param below returns the variables of the state
    // opened last.
    Assertion *source = w.Caller(src);
    SpecArgs *args = SpecArgsNew(w.Spec(dst));
    size_t n = ClosedBinderListSize(&w.Spec(dst)->param_binders);
    // The target specifications used here have no With variables, so slot i is parameter i. The
    // source function needs at least as many parameters as the target one, with the same meaning
    // by position.
    for (size_t i = 0; i < n; i++) {
      ExprVal *p = w.Param(i);
      SpecArgsSetTerm(args, i, p);
      // The slot keeps its value after this release, so the test gives up just its own hold on it.
      ExprValFree(p);
    }
    SpecPreInstance *pre = SpecArgsInstantiate(args, w.env());
    // The target's bound variables, such as the value stored in a cell, get new ids so that they
    // cannot be taken for variables of the source.
    AsrtListFreshenBinders(pre->require, w.env());
    // The copy is made because the instance is freed on the next line and the target has to
    // outlive it.
    Assertion *target = AssertionDeepCopy(pre->require->assertion);
    SpecPreInstanceFree(pre);
    SpecArgsFree(args);
    // The caller of Goal owns both. When an entailment succeeds the source lives on in the result
    // and is freed with it; when it gives null, the test frees the source itself. The target is
    // freed by the test either way.
    return {source, target};
  }
};

TEST_F(EntailTest, FrameSurvivesInTheResidual) {
  auto [source, target] = Goal("cells", "only_p");
  SolveResult *r = EntailPrecondition(source, target, nullptr, nullptr, w.env());
  ASSERT_NE(r, nullptr);
  // The source is consumed in place: what is left of it is the frame, returned as the same object
  // and not as a copy.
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
  // p's cell can be matched but q's cannot, and a missing cell cannot be left over as a residue
  // the way a proposition can, so there is no result at all.
  SolveResult *r = EntailPrecondition(source, target, nullptr, nullptr, w.env());
  EXPECT_EQ(r, nullptr);
  AssertionFree(source);
  AssertionFree(target);
}

TEST_F(EntailTest, UndecidedPropositionBecomesTheResidue) {
  // With x > 0 known, x * x == 4 holds for 2 and fails for 1, so it can be neither proved nor
  // refuted. The entailment still succeeds and hands the open proposition on in the witness.
  auto [source, target] = Goal("positive", "square");
  SolveResult *r = EntailPrecondition(source, target, nullptr, nullptr, w.env());
  ASSERT_NE(r, nullptr);
  ASSERT_EQ(Count(r->witnesses->partial_solve), 1);
  PartialSolveWit *wit = r->witnesses->partial_solve;
  ASSERT_NE(wit->pure, nullptr);
  ASSERT_NE(wit->pure->prop_list, nullptr);
  std::string residue = w.Text(wit->pure);
  // The multiplication sign identifies the target's proposition, since the source's x > 0 has
  // none.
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
  // Over the integers x > 0 gives x >= 1. The witness is recorded all the same, with nothing left
  // in its pure part.
  EXPECT_EQ(r->witnesses->partial_solve->pure->prop_list, nullptr);
  SolveResultFree(r);
  AssertionFree(target);
}

TEST_F(EntailTest, RefutedPropositionGivesNoResult) {
  // x > 0 and x < 0 cannot hold together, so the proposition is refuted outright and gives no
  // result instead of a residue.
  auto [source, target] = Goal("positive", "negative");
  SolveResult *r = EntailPrecondition(source, target, nullptr, nullptr, w.env());
  EXPECT_EQ(r, nullptr);
  AssertionFree(source);
  AssertionFree(target);
}

TEST_F(EntailTest, WhileCheckingNoWitnessButInScopesRecords) {
  // The switch is global. While it is on, EntailPrecondition succeeds without a partial-solve
  // witness, whereas EntailPreconditionInScopes still records one.
  VcCheckingActive = 1;
  auto [source, target] = Goal("positive", "square");
  SolveResult *r = EntailPrecondition(source, target, nullptr, nullptr, w.env());
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->witnesses->partial_solve, nullptr);
  SolveResultFree(r);
  AssertionFree(target);

  // A new pair is needed for each run, because the previous source became the residual of r and
  // was freed with it.
  auto [source2, target2] = Goal("positive", "square");
  r = EntailPreconditionInScopes(source2, target2, nullptr, w.env());
  ASSERT_NE(r, nullptr);
  ASSERT_EQ(Count(r->witnesses->partial_solve), 1);
  // Checking: the scopes as given (none), no "core" in front.
  EXPECT_TRUE(StringListIsEmpty(r->witnesses->partial_solve->scopes));
  SolveResultFree(r);
  AssertionFree(target2);
  // Switched off both for the third run, which expects "core" again, and for later tests in the
  // same process.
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
    // Each setting runs in its own child, which captures the printed heading and lets the changed
    // global switches end with that process.
    ChildResult r = RunPlainInChild([&] {
      auto [source, target] = Goal("positive", "positive_too");
      StringList *scopes = StringListAppend(xstrdup("post"), StringListNew());
      VcCheckingActive = checking;
      ExecInfoOutput = 1;
      SolveResult *res = EntailPrecondition(source, target, nullptr, scopes, w.env());
      fflush(stdout);
      // Exit code 3 marks a null result, so that an entailment that fails unexpectedly is told
      // apart from a missing heading.
      exit(res != nullptr ? 0 : 3);
    });
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(Contains(r.out, "Solve entailment, Scope: core post"), checking == 0) << r.out;
    // The two patterns exclude each other: "Scope: post" cannot match inside "Scope: core post",
    // because the word core stands between.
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
  // The hints are listed in the order in which they must appear. The first case fails on a
  // proposition and the second on a cell left unmatched, and each has its own opening line; both
  // end with the same ruler.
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
      // An unexpected success leaves with code 3, so it cannot pass for the exit code 1 of the
      // fatal error.
      if (res != nullptr) exit(3);
      FatalSymexecError("stop");
    });
    EXPECT_EQ(r.exitCode, 1);
    size_t at = r.err.find("fatal error: stop\n");
    ASSERT_EQ(at, 0u) << r.err;
    for (const std::string &h : c.hints) {
      size_t next = r.err.find(h, at);
      EXPECT_NE(next, std::string::npos) << h << "\n" << r.err;
      // The search moves forward just on a hit, which enforces the order of the hints while a
      // missing one does not hide the results for those after it.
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

// ---- ApplyFuncSpec -----------------------------------------------------------------

TEST(ApplySolveTest, PostStatesKeepTheFrameAndTheCallerNames) {
  SpecWorld w(kSpecs);
  for (int mode : {0, 1, 2, 3, 4}) {
    SCOPED_TRACE(mode);
    // Opened anew for each mode, because a successful application takes over the caller state. The
    // branch name "left" is specific to this caller, so finding it on the post state shows that
    // the name was carried over.
    Assertion *caller = w.Caller("cells", 0, "left");
    ExprValList *args = Args(w, {0});
    CTypeList *sig = IntSignature(1, true);
    SpecApplyResult *r =
        ApplyFuncSpec(caller, w.env(), sig, w.Spec("write_p"), nullptr, args, mode, nullptr);
    ASSERT_NE(r, nullptr);
    ASSERT_NE(r->res->outcomes, nullptr);
    EXPECT_EQ(r->res->outcomes->next, nullptr);
    Assertion *post = r->res->outcomes->assertion;
    std::string text = w.Text(post);
    // p's cell holds a new value equal to 2; q's cell is the frame.
    EXPECT_TRUE(Contains(text, "store(p, ")) << text;
    EXPECT_TRUE(Contains(text, " == 2;")) << text;
    EXPECT_TRUE(Contains(text, "store(q, ")) << text;
    EXPECT_STREQ(post->spec_name, "default");
    EXPECT_STREQ(post->branch_name, "left");
    // A call witness in every mode but prefill, which answers the With map.
    EXPECT_EQ(r->res->witnesses->func_call != nullptr, mode != APPLY_MODE_PREFILL);
    EXPECT_EQ(r->exist_map != nullptr, mode == APPLY_MODE_PREFILL);
    EXPECT_EQ(Count(r->res->witnesses->partial_solve), 1);
    SpecApplyResultFree(r);
    // The arguments and the signature remain the test's property after the call; the result holds
    // nothing that depends on these lists being kept.
    ExprValListFree(args);
    CTypeListFree(sig);
  }
}

TEST(ApplySolveTest, MissingCellFails) {
  // The false twin: write_p's cell is not in the caller state.
  SpecWorld w(kSpecs);
  Assertion *caller = w.Caller("only_p");
  // Position 1 is q, while only_p's state describes p's cell alone, so write_p finds no cell at
  // the address it is given.
  ExprValList *args = Args(w, {1});
  CTypeList *sig = IntSignature(1, true);
  SpecApplyResult *r =
      ApplyFuncSpec(caller, w.env(), sig, w.Spec("write_p"), nullptr, args, 0, nullptr);
  EXPECT_EQ(r, nullptr);
  ASSERT_NE(CallFailureCallerText(), nullptr);
  // The callee's parameter stands left of the arrow and the caller's argument right of it, hence p
  // <- q. The texts remain available after the failed call for the hints to print.
  EXPECT_EQ(std::string(CallFailureArgumentText()).rfind("  argument 1: p <- q", 0), 0u)
      << CallFailureArgumentText();
  // A failed application leaves the caller state with the test, unlike a successful one.
  AssertionFree(caller);
  ExprValListFree(args);
  CTypeListFree(sig);
}

TEST(ApplySolveTest, SecondRequireBranchWinsAndTextsDescribeTheFirst) {
  SpecWorld w(kSpecs);
  Assertion *caller = w.Caller("positive");
  // Taken before the application, which consumes the state, so that the recorded caller text can
  // be compared afterwards.
  std::string caller_text = w.Text(caller);
  ExprValList *args = Args(w, {0});
  CTypeList *sig = IntSignature(1, false);
  SpecApplyResult *r =
      ApplyFuncSpec(caller, w.env(), sig, w.Spec("two_branches"), nullptr, args, 0, nullptr);
  ASSERT_NE(r, nullptr);
  ASSERT_NE(CallFailurePreconditionText(), nullptr);
  // With x > 0 the first branch, x < 0, is refuted and the second one succeeds. The recorded text
  // still shows the refuted branch: success does not clear or replace it.
  EXPECT_TRUE(Contains(CallFailurePreconditionText(), "< 0")) << CallFailurePreconditionText();
  EXPECT_EQ(CallFailureCallerText(), caller_text);
  EXPECT_EQ(std::string(CallFailureArgumentText()).rfind("  argument 1: x <- x", 0), 0u)
      << CallFailureArgumentText();
  SpecApplyResultFree(r);
  ExprValListFree(args);
  // The false twin: neither branch holds for x == 0.
  CallFailureTextsClear();
  Assertion *zero = AssertionNew();
  AssertionAddProp(zero, PropNewCompare(PROP_EQ, ExprValNewConst(0), ExprValNewConst(0)));
  ExprValList *zero_args = ExprValListAppend(ExprValNewConst(0), ExprValListNew());
  CTypeList *sig2 = IntSignature(1, false);
  // With the argument 0 the branches become 0 < 0 and 0 > 0, both false, so the application fails
  // and the second branch has to be visible in the text.
  r = ApplyFuncSpec(zero, w.env(), sig2, w.Spec("two_branches"), nullptr, zero_args, 0, nullptr);
  EXPECT_EQ(r, nullptr);
  EXPECT_TRUE(Contains(CallFailurePreconditionText(), "> 0")) << CallFailurePreconditionText();
  AssertionFree(zero);
  ExprValListFree(zero_args);
  CTypeListFree(sig);
  CTypeListFree(sig2);
}

TEST(ApplySolveTest, WhereBoundParameterAcceptsAnEqualArgument) {
  SpecWorld w(kSpecs);
  Assertion *caller = w.Caller("positive");
  HashMap *where = WhereMapNew();
  // Param makes a new value at each call, so the map and the argument list hold separate nodes for
  // the same variable. They are equal, and so the binding and the argument do not conflict.
  WhereTerm(where, "x", w.Param(0));
  ExprValList *args = Args(w, {0});
  CTypeList *sig = IntSignature(1, false);
  SpecApplyResult *r =
      ApplyFuncSpec(caller, w.env(), sig, w.Spec("positive_too"), where, args, 0, nullptr);
  ASSERT_NE(r, nullptr);
  // The application removes the entries but not the map itself, which the test still frees.
  EXPECT_EQ(where->count, 0u);  // emptied
  SpecApplyResultFree(r);
  HashMapFree(where);
  ExprValListFree(args);
  CTypeListFree(sig);
}

TEST(ApplySolveTest, PrefillModeMapsWithSlotsInBinderOrder) {
  SpecWorld w(kSpecs);
  Assertion *caller = w.Caller("three_cells");
  std::string caller_text = w.Text(caller);
  ExprValList *args = Args(w, {0, 1, 2});
  CTypeList *sig = IntSignature(3, true);
  SpecApplyResult *r = ApplyFuncSpec(caller, w.env(), sig, w.Spec("three"), nullptr, args,
                                     APPLY_MODE_PREFILL, nullptr);
  ASSERT_NE(r, nullptr);
  ASSERT_NE(r->exist_map, nullptr);
  EXPECT_EQ(r->exist_map->count, 3u);
  // The keys are positions in the With list a, b, c, and three_cells stores 1, 2, 3 in the
  // matching cells, so slot j has to stand for j + 1. Slot 1, for example, is b and has the value
  // 2.
  for (int j = 0; j < 3; j++) {
    SCOPED_TRACE(j);
    int found = 0;
    const ExprVal *v =
        static_cast<const ExprVal *>(HashMapFind(r->exist_map, IntToHashKey(j), &found));
    ASSERT_TRUE(found);
    ASSERT_NE(v, nullptr);
    ExprVal *want = ExprValNewConst(static_cast<uint64_t>(j + 1));
    // The value is the constant itself or the caller's cell value bound to it.
    char *text = ExprValToStrInner(v, w.env());
    bool direct = ExprValEqual(v, want);
    // The cell's content may be a variable that the caller equates with the number, so for slot 1
    // either the constant 2 or a value whose text is followed by " == 2" in the caller text is
    // accepted.
    EXPECT_TRUE(direct || Contains(caller_text, std::string(text) + " == " +
                                                    std::to_string(j + 1)))
        << text << "\n" << caller_text;
    free(text);
    ExprValFree(want);
  }
  SpecApplyResultFree(r);
  ExprValListFree(args);
  CTypeListFree(sig);
}

TEST(ApplySolveDeathTest, UninferredWithVariable) {
  ChildResult r = RunPlainInChild([] {
    SpecWorld w(kSpecs);
    Assertion *caller = w.Caller("positive");
    SetCurrentFileName(nullptr);
    CurrentLine = 0;
    // The argument 1 turns the Require x == 1 into 1 == 1, which holds but says nothing about v or
    // w. The stop names v, the first of the two.
    ExprValList *args = ExprValListAppend(ExprValNewConst(1), ExprValListNew());
    ApplyFuncSpec(caller, w.env(), IntSignature(1, false), w.Spec("with_free"), nullptr, args, 0,
                  nullptr);
  });
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(r.err,
            "fatal error: with variable v not instantiated from the callee Require assertion; "
            "bind it in where(...) instead\n"
            "Function call failed because a With variable was not inferred from the callee "
            "Require assertion.\n"
            "Uninstantiated With variable: v\n"
            "Selected spec: default\n"
            "Bind this variable in the call's where(...) annotation, or make the callee Require "
            "assertion determine it.\n");
}

TEST(ApplySolveDeathTest, CallFailureHintsWithTexts) {
  ChildResult r = RunPlainInChild([] {
    SpecWorld w(kSpecs);
    Assertion *caller = w.Caller("positive");
    SetCurrentFileName(nullptr);
    CurrentLine = 0;
    ExprValList *args = Args(w, {0});
    if (ApplyFuncSpec(caller, w.env(), IntSignature(1, false), w.Spec("negative"), nullptr, args,
                      0, nullptr) != nullptr) {
      // A result here would mean that x > 0 entailed x < 0; code 3 keeps that apart from the fatal
      // stop.
      exit(3);
    }
    CallFailureHintsPrint();
    // Both hints are queued and come out after the fatal message in the order of these calls. The
    // memory hint draws on the texts recorded by the failed call, under headings of its own.
    MemoryFailureHintsPrint("Memory write");
    FatalSymexecError("Cannot derive the precondition of function negative for spec default");
  });
  EXPECT_EQ(r.exitCode, 1);
  const char *parts[] = {
      "fatal error: Cannot derive the precondition of function negative for spec default\n",
      "Function call failed because the caller assertion does not entail the callee Require "
      "assertion after substituting actual arguments.\n",
      "Function call argument bindings:\n  argument 1: x <- x",
      "Callee precondition after substituting actual arguments:\n",
      "Caller current assertion:\n",
      "Memory write failed because the current assertion does not entail the required memory "
      "assertion.\n",
      "Required memory assertion:\n",
      "Current assertion:\n"};
  size_t at = 0;
  for (const char *p : parts) {
    size_t next = r.err.find(p, at);
    EXPECT_NE(next, std::string::npos) << p << "\n" << r.err;
    if (next != std::string::npos) at = next;
  }
}

TEST(ApplySolveTest, ArgumentLinesForMissingAndExtraArguments) {
  // The argument texts are made before the count check can stop: an internal
  // specification with no parameters and no arguments prints the empty line.
  SpecWorld w(kSpecs);
  Assertion *caller = w.Caller("positive");
  Assertion *state = AssertionNew();
  // The Require is 2 < 1, which is false, so the application returns null once the counts have
  // agreed at zero, and the recorded argument text can be read.
  AssertionAddProp(state, PropNewCompare(PROP_LT, ExprValNewConst(2), ExprValNewConst(1)));
  BinderGroup with;
  BinderGroupInit(&with);
  FuncSpec *spec = InternalSpecNew(&with, AssertionListPrepend(state, nullptr),
                                   AssertionListPrepend(AssertionNew(), nullptr), nullptr);
  ExprValList *none = ExprValListNew();
  EXPECT_EQ(ApplyFuncSpec(caller, w.env(), nullptr, spec, nullptr, none, 1, nullptr), nullptr);
  EXPECT_STREQ(CallFailureArgumentText(), "  <no arguments>\n");
  FuncSpecFree(spec);
  ExprValListFree(none);
  AssertionFree(caller);
}

TEST(ApplySolveTest, CallWitnessContextFeedsTheReport) {
  SpecWorld w(kSpecs);
  ParasAutoVCCheckingReportStream = tmpfile();
  // The name given here and the caller's branch name "main" both go into the condition name
  // checked below, f_funccall_wit_1_main.
  WitnessNamingBegin("f");
  Assertion *caller = w.Caller("only_p", 0, "main");
  ExprValList *args = Args(w, {0});
  CTypeList *sig = IntSignature(1, true);
  // The callee's name has to be set while the application runs, because the origin note on the new
  // existentials is made from it.
  ReportSetCurrentCallee("with_inferred");
  SpecApplyResult *r =
      ApplyFuncSpec(caller, w.env(), sig, w.Spec("with_inferred"), nullptr, args, 0, nullptr);
  ReportSetCurrentCallee(nullptr);
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(FuncCallContextCount(), 1);
  FuncCallWit *wit = r->res->witnesses->func_call;
  ASSERT_NE(wit, nullptr);
  EXPECT_STREQ(wit->spec_name, "default");
  // Existentials of the applied postcondition carry the call's origin note.
  Assertion *post = r->res->outcomes->assertion;
  // The post state may hold existentials from elsewhere, such as the caller's own, so one variable
  // with the note is enough.
  bool noted = false;
  for (size_t i = 0; i < BinderGroupSize(&post->exist_list); i++) {
    const char *note = ExistOriginNoteOf(BinderGroupAt(&post->exist_list, i)->id);
    if (note != nullptr && std::string(note) == "from call to with_inferred") noted = true;
  }
  EXPECT_TRUE(noted) << w.Text(post);
  EXPECT_EQ(r->res->witnesses->partial_solve->pure->prop_list, nullptr);
  if (r->res->witnesses->partial_solve->pure->prop_list == nullptr) {
    FuncCallWitReport(wit, w.env());
    ASSERT_NE(VcReportRecords(), nullptr);
    EXPECT_STREQ(VcReportRecords()->vc_name, "f_funccall_wit_1_main");
    // The prefix shows that the With variable v was reported with the value inferred for it; the
    // value itself is not fixed by the test.
    EXPECT_EQ(std::string(VcReportRecords()->with_text).rfind("  v -> ", 0), 0u)
        << VcReportRecords()->with_text;
  }
  WitnessNamingEnd();
  SpecApplyResultFree(r);
  ExprValListFree(args);
  CTypeListFree(sig);
  AutoVcReportReset();
  fclose(ParasAutoVCCheckingReportStream);
  // The stream pointer is global, so it is cleared after closing to keep later tests from writing
  // to a closed file.
  ParasAutoVCCheckingReportStream = nullptr;
}

TEST(ApplySolveTest, FailureTextsForEveryArgumentShape) {
  SpecWorld w(kSpecs);
  struct Case {
    const char *name;
    const char *spec;
    int args;
    const char *want;
  };
  // A line is printed for each position that has a parameter or an argument. by_value has two
  // parameters, so one argument leaves b with a placeholder; positive has one, so a second
  // argument has no name to go with. A count of -1 selects the internal specification and adds no
  // arguments.
  const Case cases[] = {
      {"NoArguments", "positive", -1, "  <no arguments>\n"},
      {"Missing", "by_value", 1, "  argument 1: a <- 1\n  argument 2: b <- <missing argument>\n"},
      {"Extra", "positive", 2, "  argument 1: x <- 1\n  argument 2: <extra argument> <- 2\n"},
      {"Equal", "by_value", 2, "  argument 1: a <- 1\n  argument 2: b <- 2\n"},
  };
  BinderGroup with;
  BinderGroupInit(&with);
  // Null branch lists and a null return are enough here, since the argument text depends just on
  // the parameters, and there are none.
  FuncSpec *internal = InternalSpecNew(&with, nullptr, nullptr, nullptr);
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    ExprValList *args = ExprValListNew();
    for (int i = 1; i <= c.args; i++) args = ExprValListAppend(ExprValNewConst(i), args);
    CallFailureTextsSet(nullptr, nullptr, c.args < 0 ? internal : w.Spec(c.spec), args, w.env());
    EXPECT_STREQ(CallFailureArgumentText(), c.want);
    EXPECT_STREQ(CallFailureCallerText(), "<no caller assertion>");
    EXPECT_STREQ(CallFailurePreconditionText(), "<no callee precondition>");
    ExprValListFree(args);
  }
  FuncSpecFree(internal);
  CallFailureTextsClear();
  // After clearing the text is null, which differs from the placeholder texts recorded for a
  // missing caller or precondition.
  EXPECT_EQ(CallFailureArgumentText(), nullptr);
}

}  // namespace
