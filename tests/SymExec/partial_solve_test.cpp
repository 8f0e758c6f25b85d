// Partial solves of invariants, Asserts and which-implies steps with the
// solvers (no rule texts loaded): pairing of states and branches, the frame,
// generated existentials fixed by the solve, branch naming, failure hints
// and the replay's trace switch.
#include <gtest/gtest.h>

#include <string>

#include "SymExec/SymExec/CexprExecState.h"
#include "SymExec/middle_end/SymExecutor.h"
#include "assertions/nameless.h"
#include "common/diag.h"
#include "common/list.h"
#include "common/trace.h"
#include "tests/SymExec/spec_apply_fixture.h"
#include "tests/common/child_run.h"

namespace {

using spec_apply_test::SpecWorld;

// The tests use the Require parts, as states and as targets. Every function takes p and q in the
// same order, so argument 0 is p and argument 1 is q whichever spec is used. p_is_two contradicts
// the *p == 1 of cells, which makes it the target that must fail.
const char kSpecs[] = R"(
void cells(int *p, int *q)
  /*@ Require *p == 1 && *q == 2
      Ensure emp */;

void only_p(int *p, int *q)
  /*@ Require *p == 1
      Ensure emp */;

void only_q(int *p, int *q)
  /*@ Require *q == 2
      Ensure emp */;

void p_is_two(int *p, int *q)
  /*@ Require *p == 2
      Ensure emp */;
)";

class PartialWorld : public testing::Test {
 protected:
  SpecWorld w{kSpecs};

  // A state of "cells", named; every state shares the parameters of the
  // first one made.
  Assertion *State(const char *name) {
    // The base is built once and then copied, so that all states of a test speak about the same p
    // and q. A second caller state could bring different parameters, and its cells would not
    // match.
    if (base_ == nullptr) base_ = w.Caller("cells", 0, "base");
    Assertion *a = AssertionDeepCopy(base_);
    // The copy owns its name, so the old one is released before the new one is stored. The caller
    // frees the returned state.
    free(a->branch_name);
    a->branch_name = xstrdup(name);
    return a;
  }
  void TearDown() override { AssertionFree(base_); }
  Assertion *base_ = nullptr;
  // dst's Require over the parameters of the states.
  Assertion *Branch(const char *dst) {
    // Called for its side effect: it builds the base, so that parameters exist before they are
    // read below. The copy itself is dropped, and tests may call Branch and State in either order.
    if (base_ == nullptr) AssertionFree(State("base"));
    SpecArgs *args = SpecArgsNew(w.Spec(dst));
    for (size_t i = 0; i < 2; i++) {
      ExprVal *p = w.Param(i);
      SpecArgsSetTerm(args, i, p);
      ExprValFree(p);
    }
    SpecPreInstance *pre = SpecArgsInstantiate(args, w.env());
    // Renews the variables bound in the Require, so that branches taken from the same spec do not
    // share existentials.
    AsrtListFreshenBinders(pre->require, w.env());
    // Copied because the instance that owns the assertion is freed on the next line.
    Assertion *a = AssertionDeepCopy(pre->require->assertion);
    SpecPreInstanceFree(pre);
    SpecArgsFree(args);
    return a;
  }
  // States without a name appear as "-", so a lost name is visible in the joined text.
  std::string Names(const AssertionList *list) {
    std::string s;
    for (; list != nullptr; list = list->next) {
      if (!s.empty()) s += " ";
      s += list->assertion->branch_name != nullptr ? list->assertion->branch_name : "-";
    }
    return s;
  }
};

TEST_F(PartialWorld, InvariantOneBranchAppliesToEveryState) {
  AssertionList *states = nullptr;
  // Appending keeps the order s1, s2, s3. The result is assigned back because the first append
  // starts from an empty list.
  for (const char *n : {"s1", "s2", "s3"}) states = AssertionListAppend(State(n), states);
  AssertionList *inv = AssertionListPrepend(Branch("only_p"), nullptr);
  ExecOutcome *out = PartialInvariantSolve(states, inv, nullptr, w.env());
  ASSERT_NE(out, nullptr);
  // One branch against three states yields three results, and each keeps the name and position of
  // the state it came from.
  EXPECT_EQ(Names(out->states), "s1 s2 s3");
  for (AssertionList *s = out->states; s != nullptr; s = s->next) {
    std::string text = w.Text(s->assertion);
    // The invariant's cell and the frame's.
    EXPECT_NE(text.find("store(p, "), std::string::npos) << text;
    EXPECT_NE(text.find("store(q, "), std::string::npos) << text;
  }
  // Each state leaves its own partial solve witness, so three states must give three.
  int partial = 0;
  for (PartialSolveWit *p = out->witnesses->partial_solve; p != nullptr; p = p->next) partial++;
  EXPECT_EQ(partial, 3);
  ExecOutcomeFree(out);
  AssertionListFree(inv);
  AssertionListFree(states);
}

TEST_F(PartialWorld, TwoStatesPairWithTwoBranchesInOrder) {
  // The first state holds only q's cell, the second only p's: paired in
  // order both apply; swapped (the false twin) the first pair fails.
  Assertion *first = State("a");
  Assertion *p_part = Branch("only_p");
  Assertion *q_part = Branch("only_q");
  // The inner call makes a list holding q's part, and the append puts p's part behind it, so the
  // order is q, p. The target list below is built the same way.
  AssertionList *states = AssertionListAppend(AssertionDeepCopy(p_part),
                                              AssertionListPrepend(AssertionDeepCopy(q_part),
                                                                   nullptr));
  AssertionList *ordered = AssertionListAppend(AssertionDeepCopy(p_part),
                                               AssertionListPrepend(AssertionDeepCopy(q_part),
                                                                    nullptr));
  ExecOutcome *out = PartialInvariantSolve(states, ordered, nullptr, w.env());
  ASSERT_NE(out, nullptr);
  int n = 0;
  for (AssertionList *s = out->states; s != nullptr; s = s->next) n++;
  EXPECT_EQ(n, 2);
  ExecOutcomeFree(out);
  // The first state holds only q's cell and the target asks for p's, so nothing can match. The
  // single-pair solve reports that by returning null instead of ending the process.
  ExecOutcome *swapped = PartialInvariantSolveOne(states->assertion, p_part, nullptr, w.env());
  EXPECT_EQ(swapped, nullptr) << w.Text(states->assertion) << "\n" << w.Text(p_part) << "\n"
                              << (swapped != nullptr ? w.Text(swapped->states->assertion) : "");
  ExecOutcomeFree(swapped);
  AssertionListFree(states);
  AssertionListFree(ordered);
  AssertionFree(first);
  AssertionFree(p_part);
  AssertionFree(q_part);
}

TEST_F(PartialWorld, AssertFixesGeneratedExistentialsOnly) {
  Assertion *state = State("s");
  Assertion *target = Branch("cells");
  // Make p's value existential generated; q's stays written by the user.
  ExprVal *p = w.Param(0);
  ExprVal *q = w.Param(1);
  // The value stored at p is a variable bound by the target, with *p == 1 as a fact about it. Its
  // id leads to the entry in the environment.
  const ExprVal *pv = AssertionFindDataAtValue(target, p);
  ASSERT_NE(pv, nullptr);
  LogicVar *gen = EnvFindLogicVarById(static_cast<int32_t>(pv->app.ref.value), w.env());
  ASSERT_NE(gen, nullptr);
  // The category is changed on the variable's entry in the environment, not in the assertion, so
  // the solve sees it through w.env().
  gen->category = LOGIC_GEN_EXISTS;
  ExecOutcome *out = PartialAssertSolveOne(state, target, nullptr, w.env());
  ASSERT_NE(out, nullptr);
  ASSERT_NE(out->states, nullptr);
  Assertion *post = out->states->assertion;
  // p's cell carries the value the solve fixed (the state's value or the
  // constant it equals); q's value is a new existential.
  ExprVal *one = ExprValNewConst(1);
  const ExprVal *post_p = AssertionFindDataAtValue(post, p);
  // Two results are accepted, since the state knows its value at p equals 1: the solve may pick
  // the state's own variable or the constant.
  EXPECT_TRUE(ExprValEqual(post_p, AssertionFindDataAtValue(state, p)) || ExprValEqual(post_p, one))
      << w.Text(post);
  ExprValFree(one);
  const ExprVal *post_q = AssertionFindDataAtValue(post, q);
  ASSERT_NE(post_q, nullptr);
  // The user-written existential must stay bound in the result itself, and the check after this
  // one makes sure it was not replaced by the state's value for q.
  EXPECT_NE(BinderGroupFindById(&post->exist_list, static_cast<int32_t>(post_q->app.ref.value)),
            nullptr);
  EXPECT_FALSE(ExprValEqual(AssertionFindDataAtValue(post, q), AssertionFindDataAtValue(state, q)))
      << w.Text(post);
  ExecOutcomeFree(out);
  ExprValFree(p);
  ExprValFree(q);
  AssertionFree(state);
  AssertionFree(target);
}

TEST_F(PartialWorld, WhichImpliesNamesResultsBySelectorPosition) {
  Assertion *branch = Branch("only_p");
  BinderGroup with;
  BinderGroupInit(&with);
  // Two Ensure branches give two states per selected state.
  FuncSpec *spec = InternalSpecNew(
      &with, AssertionListPrepend(AssertionDeepCopy(branch), nullptr),
      AssertionListAppend(AssertionDeepCopy(branch),
                          AssertionListPrepend(AssertionDeepCopy(branch), nullptr)),
      nullptr);
  // Starts with a and appends b; the next line adds c, so the states stand in the order a, b, c.
  // The list is not empty by then, so its head stays the same and that result can be ignored.
  AssertionList *states = AssertionListAppend(State("b"), AssertionListPrepend(State("a"), nullptr));
  AssertionListAppend(State("c"), states);
  // The innermost append runs first, so the selectors are a and then b.
  StringList *selectors = StringListAppend(xstrdup("b"), StringListAppend(xstrdup("a"), StringListNew()));
  StringList *names = StringListNew();
  for (const char *n : {"x1", "x2", "y1", "y2"}) StringListAppend(xstrdup(n), names);
  ExecOutcome *out = WhichImpliesPartialSolve(states, spec, nullptr, selectors, names, w.env());
  ASSERT_NE(out, nullptr);
  // Selector a takes the first two names and selector b the next two, two for each because the
  // spec has two Ensure branches. State c is not selected and passes through under its own name.
  EXPECT_EQ(Names(out->states), "x1 x2 y1 y2 c");
  ExecOutcomeFree(out);
  // A single selector: the state at position 1 starts at index 0.
  StringList *one = StringListAppend(xstrdup("b"), StringListNew());
  out = WhichImpliesPartialSolve(states, spec, nullptr, one, names, w.env());
  // Now b is the first selector, so it takes x1 and x2 although it is the second state. a and c
  // are kept around it, and y1 and y2 go unused.
  EXPECT_EQ(Names(out->states), "a x1 x2 c");
  ExecOutcomeFree(out);
  StringListFree(one);
  StringListFree(selectors);
  StringListFree(names);
  AssertionListFree(states);
  FuncSpecFree(spec);
  AssertionFree(branch);
}

TEST_F(PartialWorld, FailureHintsInOrderThenTheFatalLine) {
  // The field which picks the solver to run, and parts lists texts that must appear in the error
  // output in this order.
  struct Case {
    const char *name;
    int which;
    std::vector<std::string> parts;
  };
  const Case cases[] = {
      {"Assert", 0,
       {"fatal error: Finish Printing Partial Solve Assertion Error\n",
        "Partial Solve Failed for Partial Assertion\n", "Here are the checked results:\n",
        "The remaining assertions have not been checked.\n"}},
      {"Invariant", 1,
       {"fatal error: Partial Solve Invariant Error\n", "Partial Solve Failed for Partial Invariant\n",
        "The left is\n", "The right is\n", "Here are the checked results:\n",
        "The remaining assertions have not been checked.\n"}},
      {"WhichImplies", 2,
       {"fatal error: Finish Printing Partial Solve Which Implies Error\n",
        "Partial Solve Failed for Partial Implies\n", "Here are the checked results:\n",
        "The remaining assertions have not been checked.\n"}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // The failing solve ends the process, so each case runs in a child, and its exit code and
    // error output are checked afterwards.
    ChildResult r = RunPlainInChild([&] {
      AssertionList *states = AssertionListAppend(State("s2"), AssertionListPrepend(State("s1"), nullptr));
      AssertionList *wrong = AssertionListPrepend(Branch("p_is_two"), nullptr);
      // Sets the global source position to fixed values, so the messages do not depend on what was
      // parsed earlier.
      SetCurrentFileName(nullptr);
      CurrentLine = 0;
      if (c.which == 0) PartialAssertSolve(states, wrong, nullptr, w.env());
      if (c.which == 1) PartialInvariantSolve(states, wrong, nullptr, w.env());
      if (c.which == 2) {
        BinderGroup with;
        BinderGroupInit(&with);
        // The same failing assertion serves as Require and Ensure. It is copied for each, because
        // the spec keeps its own lists.
        FuncSpec *spec = InternalSpecNew(&with, AssertionListDeepCopy(wrong),
                                         AssertionListDeepCopy(wrong), nullptr);
        WhichImpliesPartialSolve(states, spec, nullptr, nullptr, nullptr, w.env());
      }
    });
    EXPECT_EQ(r.exitCode, 1);
    size_t at = 0;
    for (const std::string &p : c.parts) {
      size_t next = r.err.find(p, at);
      EXPECT_NE(next, std::string::npos) << p << "\n" << r.err;
      // The search continues from the last match, which is what enforces the order. A missing part
      // leaves the position alone, so the later parts are still checked and reported.
      if (next != std::string::npos) at = next;
    }
    // The replay ran with the trace on: the refutation hints come before the
    // last line.
    EXPECT_NE(r.err.find("SMT find a False Prop"), std::string::npos) << r.err;
  }
}

TEST_F(PartialWorld, ReplayRestoresTheTraceSwitch) {
  Assertion *state = State("s");
  Assertion *wrong = Branch("p_is_two");
  for (int before : {0, 1}) {
    SCOPED_TRACE(before);
    ChildResult r = RunPlainInChild([&] {
      // Set inside the child, so the parent's trace switch is untouched and each round starts from
      // its own value, 0 or 1.
      ExecInfoOutput = before;
      PartialAssertSolveOneReplay(state, wrong, nullptr, w.env());
      fflush(stdout);
      // Exit code 3 means the replay did not restore the switch, which keeps that apart from the 1
      // of a fatal error.
      exit(ExecInfoOutput == before ? 0 : 3);
    });
    EXPECT_EQ(r.exitCode, 0) << r.err;
    // This message must follow the switch as it was before the replay: present when it was 1,
    // absent when it was 0.
    EXPECT_EQ(r.out.find("Partial solve failed") != std::string::npos, before == 1) << r.out;
    // The replay itself traces its application either way.
    EXPECT_NE(r.out.find("Partial solve spec implies"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("Result: Fail"), std::string::npos) << r.out;
  }
  AssertionFree(state);
  AssertionFree(wrong);
}

}  // namespace
