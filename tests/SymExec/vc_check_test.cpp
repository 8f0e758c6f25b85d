// The checks of recorded obligations with spy hooks (calls counted, answers
// chosen) over states opened from real specifications: vacuous proofs,
// pruned and contradicting targets, partial and full branch checks, the
// order of stops, the hints, the branch reports, the answers that never
// prove, and the bracket restored around every check.
#include "SymExec/SymExec/VcCheck.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>

#include "SymExec/Paras.h"
#include "SymExec/SymExec/AutoVcReport.h"
#include "SymExec/SymExec/CexprExec.h"
#include "SymExec/middle_end/SymExecutor.h"
#include "assertions/assertion.h"
#include "assertions/expr_val.h"
#include "assertions/prop.h"
#include "common/diag.h"
#include "common/list.h"
#include "common/memory.h"
#include "common/trace.h"
#include "compiler/logic_type.h"
#include "smt/entail.h"
#include "tests/SymExec/spec_apply_fixture.h"
#include "tests/common/child_run.h"

namespace {

using spec_apply_test::SpecWorld;

const char *const kSpecs =
    "void base(int x) /*@ Require 0 <= x && x < 10 Ensure emp */;\n"
    "void contra(int x) /*@ Require x == 1 && x == 2 Ensure emp */;\n"
    "void cell(int *p) /*@ Require *p == 1 Ensure emp */;\n"
    "void pair(int x, int y) /*@ Require x < y && y < 10 Ensure emp */;\n";

// What the spies saw and what they answer.
struct Spy {
  int solve_calls = 0;
  int prop_calls = 0;
  int forced_status = INT_MIN;  // INT_MIN: PropEntail's own answer
  int seen_trace = -1;
  int seen_active = -1;
  bool recorded_witness = false;
};
Spy g_spy;

SolveResult *SpySolve(Assertion *source, Assertion *target, const StringList *scopes,
                      SymbolEnv *env) {
  g_spy.solve_calls++;
  g_spy.seen_trace = ExecInfoOutput;
  g_spy.seen_active = VcCheckingActive;
  SolveResult *r = EntailPreconditionPlain(source, target, scopes, env);
  if (r != nullptr && r->witnesses != nullptr && r->witnesses->partial_solve != nullptr) {
    g_spy.recorded_witness = true;
  }
  return r;
}

PropEntailResult *SpyProp(const PropList *sources, const PropList *targets, SymbolEnv *env) {
  g_spy.prop_calls++;
  PropEntailResult *r = PropEntail(sources, targets, env);
  if (g_spy.forced_status != INT_MIN) r->status = g_spy.forced_status;
  return r;
}

class VcCheckTest : public testing::Test {
 public:
  VcCheckTest() : w(kSpecs, false) {
    g_spy = Spy{};
    EntailSolveHook = SpySolve;
    BranchReportSolveHook = SpySolve;
    PropEntailHook = SpyProp;
  }
  ~VcCheckTest() override { ParasWitnessStatesPrinted = 1; }
  SymbolEnv *env() { return w.env(); }
  // The Require state of base (0 <= x < 10), x its parameter.
  Assertion *Base() {
    Assertion *a = w.Caller("base");
    x = w.ParamId(0);
    return a;
  }
  // The Require state of pair (x < y < 10), x its first parameter: x < 10
  // follows, but not from the constant bounds of single terms.
  Assertion *Pair() {
    Assertion *a = w.Caller("pair");
    x = w.ParamId(0);
    return a;
  }
  ExprVal *X() { return ExprValNewVar(x); }
  static ExprVal *C(uint64_t n) { return ExprValNewConst(n); }
  // An assertion holding x OP n.
  Assertion *Holds(int32_t op, uint64_t n) {
    Assertion *a = AssertionNew();
    AssertionAddProp(a, PropNewCompare(op, X(), C(n)));
    return a;
  }
  static AssertionList *Targets(std::initializer_list<Assertion *> items) {
    AssertionList *list = AssertionListEmpty();
    for (Assertion *a : items) list = AssertionListAppend(a, list);
    return list;
  }
  static int Length(const AssertionList *list) {
    int n = 0;
    for (; list != nullptr; list = list->next) n++;
    return n;
  }
  // The Require state of pair (x < y < 10) with 2 * x + 2 * y == sum: no
  // integer model when sum is odd, which elimination over the rationals
  // cannot see.
  Assertion *PairSumming(uint64_t sum) {
    Assertion *a = Pair();
    ExprVal *y = ExprValNewVar(w.ParamId(1));
    ExprVal *twice_x = ExprValNewBinop(EXPR_BINOP_MUL, C(2), X());
    ExprVal *twice_y = ExprValNewBinop(EXPR_BINOP_MUL, C(2), y);
    AssertionAddProp(a, PropNewCompare(PROP_EQ, ExprValNewBinop(EXPR_BINOP_ADD, twice_x, twice_y),
                                       C(sum)));
    return a;
  }
  EntailWit *Entail(Assertion *source, AssertionList *targets) {
    AssertionList *sources = AssertionListPrepend(source, AssertionListEmpty());
    EntailWit *wit = EntailWitMake(sources, targets, nullptr, nullptr);
    EntailWitGetPrinting(wit, env());
    return wit;
  }
  // An entailment from source to the branches x == k, one per k, checked
  // (the death rows end in its stop).
  void CheckEqualBranches(Assertion *source, std::initializer_list<uint64_t> values) {
    AssertionList *targets = AssertionListEmpty();
    for (uint64_t k : values) targets = AssertionListAppend(Holds(PROP_EQ, k), targets);
    EntailWitCheck(Entail(source, targets), env(), 0);
  }
  SafetyCheckerWit *Safety(Assertion *state, int32_t op, uint64_t n, int32_t line,
                           SafetyCheckerWit *list) {
    SetCurrentFileName("f.c");
    SetCurrentLocation("f.c", line, 3);
    PropList *conds = PropListPrepend(PropNewCompare(op, X(), C(n)), PropListEmpty());
    return SafetyCheckerWitNew(state, conds, list, env());
  }

  SpecWorld w;
  int32_t x = 0;
};

TEST_F(VcCheckTest, ContradictorySourceIsProvedWithoutSolving) {
  struct Row {
    const char *name;
    bool contradictory;
    int32_t want;
  };
  const Row rows[] = {{"Contradictory", true, 1}, {"ConsistentTwin", false, 0}};
  for (const Row &r : rows) {
    SCOPED_TRACE(r.name);
    g_spy = Spy{};
    Assertion *source = r.contradictory ? w.Caller("contra") : Base();
    x = w.ParamId(0);
    int32_t got = VcCheckOne("entailment", nullptr, 0, source, Targets({Holds(PROP_EQ, 3)}), env(),
                             nullptr, 0, nullptr);
    EXPECT_EQ(got, r.want);
    EXPECT_EQ(g_spy.solve_calls == 0, r.contradictory);
  }
}

TEST_F(VcCheckTest, BranchChecks) {
  struct Row {
    const char *name;
    bool cell;        // the source holds a cell the target does not take
    int32_t op;       // target x OP n
    uint64_t n;
    bool partial;
    int32_t want;
  };
  const Row rows[] = {
      {"Follows", false, PROP_LT, 10, false, 1},
      {"OffByOne", false, PROP_LT, 9, false, 0},
      {"FrameKeptInPartial", true, PROP_EQ, 1, true, 1},
      {"FrameFailsInFull", true, PROP_EQ, 1, false, 0},
      {"PartialOffByOne", true, PROP_EQ, 2, true, 0},
  };
  for (const Row &r : rows) {
    SCOPED_TRACE(r.name);
    Assertion *source;
    if (r.cell) {
      source = w.Caller("cell");
      // x stands for the cell's value: the atom's value term.
      ASSERT_NE(source->sep_list, nullptr);
      ExprVal *value = source->sep_list->sep->data_at.value;
      x = static_cast<int32_t>(LogicVarRefId(&value->app.ref));
    } else {
      source = Base();
    }
    Assertion *target = Holds(r.op, r.n);
    int32_t got = r.partial ? VcBranchCheckPartial(source, target, env(), nullptr, nullptr, nullptr)
                            : VcBranchCheck(source, target, env(), nullptr, nullptr, nullptr);
    EXPECT_EQ(got, r.want);
    AssertionFree(source);
    AssertionFree(target);
  }
}

TEST_F(VcCheckTest, UndecidedAnswersNeverProve) {
  struct Row {
    const char *name;
    int forced;
    int32_t want;
  };
  const Row rows[] = {{"Proved", INT_MIN, 1}, {"ForcedZero", 0, 0}, {"ForcedRefuted", -1, 0}};
  for (const Row &r : rows) {
    SCOPED_TRACE(r.name);
    g_spy = Spy{};
    // A branch check of x < n from source (taken), the solver forced as the
    // row says.
    auto branch = [&](Assertion *source, uint64_t n) {
      g_spy.forced_status = r.forced;
      Assertion *target = Holds(PROP_LT, n);
      int32_t got = VcBranchCheck(source, target, env(), nullptr, nullptr, nullptr);
      AssertionFree(source);
      AssertionFree(target);
      return got;
    };
    EXPECT_EQ(branch(Pair(), 10), r.want);
    // From the bounds 0 <= x < 10 alone the branch check needs no solver.
    EXPECT_EQ(branch(Base(), 10), 1);
    // The twin: x < 9 does not follow, and an undecided answer proves nothing.
    EXPECT_EQ(branch(Base(), 9), 0);
    // A safety condition the bounds do not settle: the solver's answer
    // decides, and only a proof counts.
    g_spy.forced_status = r.forced;
    SafetyCheckerWit *wit = Safety(Pair(), PROP_LT, 10, 4, nullptr);
    SafetyCheckerWitCheck(wit, env());
    EXPECT_EQ(wit->cache.result, r.want);
    SafetyCheckerWitListFree(wit);
    // x < 10 follows from the bounds 0 <= x < 10 alone: the safety check
    // settles it without the solver, whatever the solver would answer.
    g_spy.forced_status = r.forced;
    wit = Safety(Base(), PROP_LT, 10, 4, nullptr);
    SafetyCheckerWitCheck(wit, env());
    EXPECT_EQ(wit->cache.result, 1);
    SafetyCheckerWitListFree(wit);
  }
}

TEST_F(VcCheckTest, PrunesTheContradictingBranch) {
  Assertion *source = Base();
  EntailWit *wit = Entail(source, Targets({Holds(PROP_EQ, 20), Holds(PROP_LT, 10)}));
  WitnessSet *set = WitnessSetNew();
  set->entail = wit;
  WitnessSetCheck(set, env());
  EXPECT_EQ(wit->all_proved, 1);
  ASSERT_NE(wit->cache->head, nullptr);
  EXPECT_EQ(Length(wit->cache->head->targets), 1);
  EXPECT_EQ(wit->cache->head->result, 1);
  WitnessSetFree(set);
  // The twin: the branch left does not follow.
  source = Base();
  wit = Entail(source, Targets({Holds(PROP_EQ, 20), Holds(PROP_LT, 9)}));
  EntailWitCheck(wit, env(), 0);
  EXPECT_EQ(wit->all_proved, 0);
  EXPECT_EQ(Length(wit->cache->head->targets), 1);
  EntailWitListFree(wit);
}

// Targets that all contradict the path (x == 20, x == 30 against x < y < 10)
// are judged by the path's facts. With 2 * x + 2 * y == 7 the solver
// neither refutes them nor finds values: the obligation is left unproved,
// its targets kept for the proof files, with the explanation on standard
// error; a solver that refutes the facts proves it vacuously. The reachable
// twin (== 8) and --full-auto stop (StopsWithTheirMessages).
TEST_F(VcCheckTest, ContradictedTargetsAreJudgedByThePath) {
  struct Row {
    const char *name;
    int targets;  // 1: x == 20; 2: and x == 30
    int forced;   // the solver's answers, INT_MIN its own
    int32_t want;
  };
  const Row rows[] = {
      {"SingleUndecided", 1, INT_MIN, 0},
      {"SeveralUndecided", 2, INT_MIN, 0},
      {"SingleRefuted", 1, -1, 1},
      {"SeveralRefuted", 2, -1, 1},
  };
  for (const Row &r : rows) {
    SCOPED_TRACE(r.name);
    g_spy = Spy{};
    g_spy.forced_status = r.forced;
    VcWarnUnprovedReset();
    Assertion *source = PairSumming(7);
    AssertionList *targets = r.targets == 1
                                 ? Targets({Holds(PROP_EQ, 20)})
                                 : Targets({Holds(PROP_EQ, 20), Holds(PROP_EQ, 30)});
    EntailWit *wit = Entail(source, targets);
    testing::internal::CaptureStderr();
    EntailWitCheck(wit, env(), 0);
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(wit->all_proved, r.want);
    ASSERT_NE(wit->cache->head, nullptr);
    EXPECT_EQ(Length(wit->cache->head->targets), r.targets);
    if (r.want == 0) {
      EXPECT_NE(err.find("contradicts its path, which the solver can neither refute nor show "
                         "reachable: the obligation is left unproved"),
                std::string::npos)
          << err;
      EXPECT_NE(err.find("Left/current assertion:"), std::string::npos) << err;
      EXPECT_NE(err.find("parity and divisibility undecided"), std::string::npos) << err;
    } else {
      EXPECT_EQ(err, "");
    }
    // Checked again (for each proof file written), the same obligation is
    // not explained again.
    testing::internal::CaptureStderr();
    EntailWitCheck(wit, env(), 0);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(wit->all_proved, r.want);
    EntailWitListFree(wit);
  }
}

// A single target is solved once: the solve that shows it does not
// contradict the source is the one its check reads. x < 9 needs the solver
// from x < y < 10 (over Z, x <= 8); its twin x < 8 does not follow.
TEST_F(VcCheckTest, SingleTargetSolvedOnce) {
  struct Row {
    const char *name;
    uint64_t bound;
    int32_t want;
  };
  const Row rows[] = {{"Follows", 9, 1}, {"OffByOne", 8, 0}};
  for (const Row &r : rows) {
    SCOPED_TRACE(r.name);
    g_spy = Spy{};
    Assertion *source = Pair();
    EntailWit *wit = Entail(source, Targets({Holds(PROP_LT, r.bound)}));
    EntailWitCheck(wit, env(), 0);
    EXPECT_EQ(wit->all_proved, r.want);
    EXPECT_EQ(g_spy.solve_calls, 1);
    EntailWitListFree(wit);
  }
}

TEST_F(VcCheckTest, BracketRestoredAndNoWitnessRecordedInside) {
  struct Row {
    const char *name;
    int32_t trace;
    int32_t active;
  };
  const Row rows[] = {{"Outside", 1, 0}, {"Nested", 0, 1}};
  for (const Row &r : rows) {
    SCOPED_TRACE(r.name);
    g_spy = Spy{};
    ExecInfoOutput = r.trace;
    VcCheckingActive = r.active;
    // x > 5 is left open: outside a check the driver would record it.
    Assertion *source = Base();
    EntailWit *wit = Entail(source, Targets({Holds(PROP_GT, 5)}));
    EntailWitListCheck(wit, env(), 0);
    EXPECT_EQ(wit->all_proved, 0);
    EXPECT_EQ(g_spy.seen_trace, 0);
    EXPECT_EQ(g_spy.seen_active, 1);
    EXPECT_FALSE(g_spy.recorded_witness);
    EXPECT_EQ(ExecInfoOutput, r.trace);
    EXPECT_EQ(VcCheckingActive, r.active);
    EntailWitListFree(wit);
  }
  ExecInfoOutput = 0;
  VcCheckingActive = 0;
  // The twin: the same solve outside any check records the open residue.
  Assertion *source = Base();
  Assertion *target = Holds(PROP_GT, 5);
  g_spy = Spy{};
  SolveResult *r = SpySolve(source, target, nullptr, env());
  EXPECT_TRUE(g_spy.recorded_witness);
  if (r != nullptr && r->residual == source) r->residual = nullptr;
  SolveResultFree(r);
  AssertionFree(source);
  AssertionFree(target);
}

TEST_F(VcCheckTest, PartialSolveWitnesses) {
  struct Row {
    const char *name;
    bool pure;
    int32_t op;
    uint64_t n;
    int32_t want;
  };
  const Row rows[] = {
      {"NoPurePart", false, 0, 0, 1},
      {"ResidueFollows", true, PROP_GE, 0, 1},
      {"ResidueOpen", true, PROP_GT, 5, 0},
  };
  for (const Row &r : rows) {
    SCOPED_TRACE(r.name);
    g_spy = Spy{};
    Assertion *source = Base();
    Assertion *pure = r.pure ? Holds(r.op, r.n) : nullptr;
    PartialSolveWit *wit =
        PartialSolveWitNew(source, AssertionNew(), AssertionNew(), pure, nullptr, nullptr, env());
    PartialSolveWitCheck(wit, env());
    EXPECT_EQ(wit->result, r.want);
    PartialSolveWitListFree(wit);
  }
}

using VcCheckDeathTest = VcCheckTest;

TEST_F(VcCheckDeathTest, StopsWithTheirMessages) {
  struct Row {
    const char *name;
    std::function<void(VcCheckTest *)> run;
    const char *message;
  };
  const Row rows[] = {
      {"BothBranchesContradict",
       [](VcCheckTest *t) { t->CheckEqualBranches(t->Base(), {20, 30}); },
       "every entailment post branch at line"},
      {"SingleTargetContradicts",
       [](VcCheckTest *t) { t->CheckEqualBranches(t->Base(), {20}); },
       "the entailment proof obligation at line"},
      // The twin of ContradictedTargetsAreJudgedByThePath: x = 1, y = 3 is a
      // path the targets contradict.
      {"ReachablePathContradicts",
       [](VcCheckTest *t) { t->CheckEqualBranches(t->PairSumming(8), {20}); },
       "the entailment proof obligation at line [0-9]+ became inconsistent after solving"},
      {"ReachablePathContradictsEveryBranch",
       [](VcCheckTest *t) { t->CheckEqualBranches(t->PairSumming(8), {20, 30}); },
       "every entailment post branch at line [0-9]+ became inconsistent after solving"},
      // --full-auto stops at an undecided path as at every unproved obligation.
      {"UndecidedPathUnderFullAuto",
       [](VcCheckTest *t) {
         ParasFullAuto = 1;
         t->CheckEqualBranches(t->PairSumming(7), {20});
       },
       "the entailment proof obligation at line [0-9]+ became inconsistent after solving"},
      {"StatusTwo",
       [](VcCheckTest *t) {
         g_spy.forced_status = 2;
         Assertion *s = t->Pair();
         Assertion *b = t->Holds(PROP_LT, 10);
         VcBranchCheck(s, b, t->env(), nullptr, nullptr, nullptr);
       },
       "PropEntailHook answered status 2"},
      {"HookMissing",
       [](VcCheckTest *t) {
         EntailSolveHook = nullptr;
         Assertion *s = t->Base();
         Assertion *b = t->Holds(PROP_LT, 10);
         VcBranchCheck(s, b, t->env(), nullptr, nullptr, nullptr);
       },
       "EntailSolveHook is not installed"},
  };
  for (const Row &r : rows) {
    SCOPED_TRACE(r.name);
    EXPECT_EXIT(r.run(this), testing::ExitedWithCode(1), r.message);
  }
}

// With nothing to print the states, a proved witness lets its state go (by
// bounds or by the solver), and checking it again keeps the answer without
// asking anything; the unproved twin keeps its state for the failure's
// hints. A refuted branch's witness is proved by the refutation that dropped
// it and keeps no state; a consistent branch is not dropped.
TEST_F(VcCheckTest, UnprintedStatesGoOnceProved) {
  ParasWitnessStatesPrinted = 0;
  SafetyCheckerWit *by_bounds = Safety(Base(), PROP_LT, 10, 10, nullptr);
  SafetyCheckerWit *by_solver = Safety(Pair(), PROP_LT, 10, 20, by_bounds);
  SafetyCheckerWit *twin = Safety(Base(), PROP_LT, 9, 30, by_solver);
  SafetyCheckerWitListCheck(twin, env());
  for (SafetyCheckerWit *proved : {by_bounds, by_solver}) {
    EXPECT_EQ(proved->cache.result, 1);
    EXPECT_EQ(proved->assertion, nullptr);
  }
  EXPECT_EQ(twin->cache.result, 0);
  EXPECT_NE(twin->assertion, nullptr);
  int asked = g_spy.prop_calls + g_spy.solve_calls;
  SafetyCheckerWitListCheck(by_solver, env());
  EXPECT_EQ(by_solver->cache.result, 1);
  EXPECT_EQ(by_bounds->cache.result, 1);
  EXPECT_EQ(g_spy.prop_calls + g_spy.solve_calls, asked);

  WitnessSet *set = WitnessSetNew();
  EXPECT_EQ(DropIfRefuted(w.Caller("contra"), set, env()), 1);
  ASSERT_NE(set->safety, nullptr);
  EXPECT_EQ(set->safety->assertion, nullptr);
  EXPECT_EQ(set->safety->cache.result, 1);
  Assertion *consistent = Base();
  EXPECT_EQ(DropIfRefuted(consistent, set, env()), 0);
  EXPECT_EQ(set->safety->next, nullptr);
  SafetyCheckerWitListCheck(set->safety, env());
  EXPECT_EQ(set->safety->cache.result, 1);
  AssertionFree(consistent);
  WitnessSetFree(set);
  SafetyCheckerWitListFree(twin);
}

// Without the report the newest witness is checked first: --full-auto stops
// at the newer one's line; the refuted target's hint comes before the two
// proposition hints.
TEST_F(VcCheckTest, SafetyStops) {
  ChildResult r = RunInChild([this] {
    ParasFullAuto = 1;
    Assertion *a = Base();
    SafetyCheckerWit *older = Safety(a, PROP_GT, 5, 10, nullptr);
    Assertion *b = Base();
    SafetyCheckerWit *newer = Safety(b, PROP_EQ, 20, 20, older);
    SafetyCheckerWitListCheck(newer, env());
  });
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_NE(r.err.find("Safety Check Failed in f.c:20:3"), std::string::npos) << r.err;
  size_t refuted = r.err.find("the target proposition contradicts the current path condition");
  size_t left = r.err.find("Left/current props: ");
  size_t right = r.err.find("Right/target props: ");
  ASSERT_NE(refuted, std::string::npos) << r.err;
  EXPECT_LT(refuted, left);
  EXPECT_LT(left, right);
  EXPECT_NE(right, std::string::npos);
  // The twin stop at the older line: an undecided target gives no refuted hint.
  ChildResult older = RunInChild([this] {
    ParasFullAuto = 1;
    Assertion *a = Base();
    SafetyCheckerWitListCheck(Safety(a, PROP_GT, 5, 10, nullptr), env());
  });
  EXPECT_NE(older.err.find("Safety Check Failed in f.c:10:3"), std::string::npos) << older.err;
  EXPECT_EQ(older.err.find("contradicts the current path condition"), std::string::npos);
}

// An unproved entailment under --full-auto: VcExplainFailure's hints on the
// error and, outside JSON output, the branch report on standard output.
TEST_F(VcCheckTest, EntailmentStopExplains) {
  for (int json : {0, 1}) {
    SCOPED_TRACE(json);
    ChildResult r = RunInChild([this, json] {
      ParasFullAuto = 1;
      PlainOutput = 1;
      JsonOutput = json;
      Assertion *source = Base();
      EntailWit *wit = Entail(source, Targets({Holds(PROP_GT, 5)}));
      EntailWitCheck(wit, env(), 0);
    });
    EXPECT_EQ(r.exitCode, 1);
    if (json == 0) {
      EXPECT_NE(r.err.find("Entailment Check Failed"), std::string::npos) << r.err;
      EXPECT_NE(r.err.find("Entailment proof obligation could not be solved automatically."),
                std::string::npos);
      EXPECT_NE(r.err.find("Left/current assertion:\n"), std::string::npos);
      EXPECT_NE(r.err.find("Right/target assertion(s):\n"), std::string::npos);
      EXPECT_EQ(r.out.find("Error Message: Loop invariant cannot be derived"), 0u) << r.out;
      EXPECT_NE(r.out.find("Branch 1 result : Prop List can not be entailed\n"), std::string::npos);
    } else {
      EXPECT_EQ(r.out.find("Branch 1 result"), std::string::npos) << r.out;
    }
  }
}

// Each residue kind of the branch report, branches numbered from 1.
TEST_F(VcCheckTest, BranchFailureReports) {
  struct Row {
    const char *name;
    std::function<AssertionList *(VcCheckTest *)> targets;
    bool partial;
    CheckPhase phase;
    std::vector<std::string> want;
    std::vector<std::string> absent;
  };
  const std::string sep(93, '=');
  const Row rows[] = {
      {"Propositions",
       [](VcCheckTest *t) { return Targets({t->Holds(PROP_LT, 10), t->Holds(PROP_GT, 5)}); }, false,
       2,
       {"Error Message: Witness cannot be solved.\nBranch 1 result : Prop List can not be "
        "entailed\nRes Prop:\n",
        "Branch 2 result : Prop List can not be entailed\n", "\nLeft Res Prop:\n",
        "\n==>\nRight Res Prop:\n", "\n" + sep + "\n"},
       {"Loop invariant"}},
      {"FalseProp", [](VcCheckTest *t) { return Targets({t->Holds(PROP_EQ, 20)}); }, false, 1,
       {"Error Message: Loop invariant is not inductive, i.e. failed in I -> I.\nError Message: "
        "Witness cannot be solved.\n",
        "Branch 1 result : SMT Solver find a False Prop\n"},
       {"cannot be derived"}},
      {"Existentials",
       [](VcCheckTest *t) {
         Assertion *a = t->Holds(PROP_LT, 10);
         AssertionFree(t->w.Caller("base"));
         BinderGroupAddTerm(&a->exist_list, t->w.ParamId(0), "e", CoreTypeNewFreeRef(1));
         AssertionAddProp(a, PropNewCompare(PROP_EQ, ExprValNewVar(t->w.ParamId(0)),
                                            ExprValNewVar(t->w.ParamId(0))));
         return Targets({a});
       },
       false, 0,
       {"Error Message: Loop invariant cannot be derived based on pre-condition, i.e. failed in P "
        "-> I.\n",
        "Branch 1 result : Exists List can not filled\nRes Exists List:\n"},
       {}},
      {"Separation",
       [](VcCheckTest *t) {
         Assertion *a = t->Holds(PROP_LT, 10);
         Assertion *c = t->w.Caller("cell");
         a->sep_list = c->sep_list;
         c->sep_list = nullptr;
         AssertionFree(c);
         return Targets({a});
       },
       false, 2, {"Branch 1 result : Sep List can not be entailed\n", "\nFailed Entailment: (Full)\n",
                  "\nFailed Entailment: (After Strategies)\n"},
       {}},
      // Only the target's atoms count in the partial report.
      {"PartialFrameIsNoResidue",
       [](VcCheckTest *t) { return Targets({t->Holds(PROP_GT, 5)}); }, true, 2,
       {"Branch 1 result : Prop List can not be entailed\n"}, {"Sep List"}},
  };
  for (const Row &r : rows) {
    SCOPED_TRACE(r.name);
    Assertion *source = r.partial ? w.Caller("cell") : Base();
    if (r.partial) {
      // The cell stays in the source: the frame.
      AssertionAddProp(source, PropNewCompare(PROP_LE, ExprValNewConst(0), ExprValNewConst(1)));
      x = w.ParamId(0);
    }
    AssertionList *targets = r.targets(this);
    testing::internal::CaptureStdout();
    if (r.partial) {
      PartialBranchFailureReport(source, targets, env(), nullptr, r.phase);
    } else {
      BranchFailureReport(source, targets, env(), nullptr, r.phase);
    }
    std::string out = testing::internal::GetCapturedStdout();
    for (const std::string &s : r.want) EXPECT_NE(out.find(s), std::string::npos) << s << "\n" << out;
    for (const std::string &s : r.absent) EXPECT_EQ(out.find(s), std::string::npos) << s << "\n" << out;
  }
}

// With the report file open the sets of a program are checked from its last
// node to its first under each function's VC names; a success leaves a
// record, a failure none. Closed, nothing is checked.
TEST_F(VcCheckTest, ProgramChecksForTheReport) {
  auto program = [this](const char *first, const char *second) {
    Assertion *s1 = Base();
    WitnessSet *set1 = WitnessSetNew();
    set1->entail = Entail(s1, Targets({Holds(PROP_LT, 10)}));
    Assertion *s2 = Base();
    WitnessSet *set2 = WitnessSetNew();
    set2->entail = Entail(s2, Targets({Holds(PROP_LT, 9)}));  // the unproved twin
    VerifiedProgram *list = VerifiedProgramPrepend(first, set1, nullptr);
    return VerifiedProgramPrepend(second, set2, list);
  };
  VerifiedProgram *closed = program("f", "g");
  WitnessSetListCheck(closed, env());
  EXPECT_EQ(g_spy.solve_calls, 0);
  EXPECT_EQ(closed->next->witnesses->entail->all_proved, 0);  // as made, never checked
  EXPECT_EQ(closed->next->witnesses->entail->cache->head->result, 0);
  VerifiedProgramFree(closed);

  ParasAutoVCCheckingReportStream = tmpfile();
  ASSERT_NE(ParasAutoVCCheckingReportStream, nullptr);
  VerifiedProgram *open = program("f", "g");
  WitnessSetListCheck(open, env());
  EXPECT_EQ(open->next->witnesses->entail->all_proved, 1);
  EXPECT_EQ(open->witnesses->entail->all_proved, 0);
  EXPECT_EQ(WitnessNamingCurrent(), nullptr);
  int records = 0;
  for (const VcReportRecord *r = VcReportRecords(); r != nullptr; r = r->next) {
    records++;
    EXPECT_STREQ(r->vc_name, "f_entail_wit_1_b1");
    EXPECT_STREQ(r->solver_name, "NestedSolver");
  }
  EXPECT_EQ(records, 1);
  VerifiedProgramFree(open);
  fclose(ParasAutoVCCheckingReportStream);
  ParasAutoVCCheckingReportStream = nullptr;
  VcReportRecordsFree();
}

// A call's own partial solve is checked like any other (an open residue
// stays unproved), only neither counted nor recorded with the report on.
TEST_F(VcCheckTest, CallPartialSolvesAreCheckedWithTheReportOn) {
  ParasAutoVCCheckingReportStream = tmpfile();
  ASSERT_NE(ParasAutoVCCheckingReportStream, nullptr);
  WitnessNamingBegin("f");
  struct Row {
    const char *name;
    bool in_call;
    int32_t op;
    uint64_t n;
    int32_t want;
    int32_t counter;
  };
  const Row rows[] = {
      {"CallOpen", true, PROP_GT, 5, 0, 0},
      {"CallFollows", true, PROP_GE, 0, 1, 0},
      {"OwnFollows", false, PROP_GE, 0, 1, 1},
  };
  std::vector<PartialSolveWit *> kept;
  for (const Row &r : rows) {
    SCOPED_TRACE(r.name);
    *VcCounter(VC_COUNTER_PARTIAL_SOLVE) = 0;
    VcReportRecordsFree();
    Assertion *source = Base();
    PartialSolveWit *wit = PartialSolveWitNew(source, AssertionNew(), AssertionNew(),
                                              Holds(r.op, r.n), nullptr, nullptr, env());
    if (r.in_call) {
      ReportSetCurrentCallee("h");
      FuncCallContextRecord(reinterpret_cast<FuncCallWit *>(wit), AssertionNew(), nullptr, wit);
      ReportSetCurrentCallee(nullptr);
    }
    PartialSolveWitCheck(wit, env());
    EXPECT_EQ(wit->result, r.want);
    EXPECT_EQ(*VcCounter(VC_COUNTER_PARTIAL_SOLVE), r.counter);
    EXPECT_EQ(VcReportRecords() != nullptr, r.counter == 1);
    // Freed after the rows: the call contexts name the witnesses by address,
    // which a later row's witness must not take over.
    kept.push_back(wit);
  }
  for (PartialSolveWit *wit : kept) PartialSolveWitListFree(wit);
  WitnessNamingEnd();
  fclose(ParasAutoVCCheckingReportStream);
  ParasAutoVCCheckingReportStream = nullptr;
  VcReportRecordsFree();
}

// Which-implies items keep their own results; the printable entailment list
// shows the checked flags oldest witness first.
TEST_F(VcCheckTest, WhichImpliesAndPrintableOrder) {
  struct Row {
    const char *name;
    uint64_t bound;
    int32_t want;
  };
  const Row rows[] = {{"Follows", 10, 1}, {"OffByOne", 9, 0}};
  for (const Row &r : rows) {
    SCOPED_TRACE(r.name);
    Assertion *source = Base();
    AssertionList *sources = AssertionListPrepend(source, AssertionListEmpty());
    WhichImpliesWit *wit =
        WhichImpliesWitNew(sources, Targets({Holds(PROP_LT, r.bound)}), nullptr, nullptr, env());
    WhichImpliesWitCheck(wit, env());
    ASSERT_NE(wit->cache->list->head, nullptr);
    EXPECT_EQ(wit->cache->list->head->result, r.want);
    WhichImpliesWitListFree(wit);
  }
  Assertion *older_source = Base();
  EntailWit *older = Entail(older_source, Targets({Holds(PROP_LT, 10)}));
  Assertion *newer_source = Base();
  EntailWit *newer = Entail(newer_source, Targets({Holds(PROP_LT, 9)}));
  newer->next = older;
  WitnessSet *set = WitnessSetNew();
  set->entail = newer;
  WitnessSetCheck(set, env());
  PrintableWitnessSet *printable = WitnessSetToPrintable(set, env());
  ASSERT_NE(printable->entail, nullptr);
  ASSERT_NE(printable->entail->next, nullptr);
  EXPECT_EQ(printable->entail->result, 1);
  EXPECT_EQ(printable->entail->next->result, 0);
  PrintableWitnessSetFree(printable);
  WitnessSetFree(set);
}

TEST(ScopeListAddUniqueTest, PutsTheNameInFrontOnce) {
  StringList *list = ScopeListAddUnique(nullptr, "local");
  ASSERT_EQ(StringListLength(list), 1);
  list = ScopeListAddUnique(list, "local");
  EXPECT_EQ(StringListLength(list), 1);
  list = ScopeListAddUnique(list, "core");
  EXPECT_STREQ(list->head->str, "core");
  EXPECT_EQ(StringListLength(list), 2);
  StringListFree(list);
}

}  // namespace
