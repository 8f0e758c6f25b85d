#include "smt/smt_solver.h"

#include <gmp.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <random>
#include <string>
#include <vector>

#include "tests/common/child_run.h"
#include "tests/smt/smt_support.h"

namespace {

class SmtSolverTest : public SmtTest {
 protected:
  void SetUp() override {
    SmtTest::SetUp();
    SmtSolverReset();
    smt_diag_set(0);
  }
  void TearDown() override {
    SmtSolverReset();
    SmtTest::TearDown();
  }
};

int Check(const char *text, int mode = 1) {
  SmtPropOwner p = ReadProp(text);
  std::string before = Text(p.get());
  int answer = smt_solver(p.get(), mode);
  EXPECT_EQ(Text(p.get()), before) << "the proposition is left unchanged";
  EXPECT_EQ(smt_guard_innermost(), nullptr);
  return answer;
}

TEST_F(SmtSolverTest, AnswersWithoutTheories) {
  struct Case {
    const char *formula;
    int answer;
  };
  const Case cases[] = {
      {"(TT /\\ TT)", -1},
      {"((1 + 1) = 2 \\/ x <= y)", -1},
      {"(FF \\/ FF)", 0},
      {"(1 = 2 /\\ x <= y)", 0},
      {"(x <= y /\\ (NOT x <= y))", 0},
      {"((x = y -> f(x) = f(y)) /\\ (x = y /\\ (NOT f(x) = f(y))))", 0},
      {"((P(a) = true <-> Q(b) = true) /\\ (P(a) = true /\\ (NOT Q(b) = true)))", 0},
      {"(x <= y \\/ (NOT x <= y))", 1},
      {"(x < 0 /\\ x > 0)", 0},
      {"((NOT x = y) /\\ x <= y)", 1},
      {"(a +[fp32] b) <[fp32] c", 1},
      {"f((x + 1)) = (y * z)", 1},
  };
  for (int mode : {0, 1}) {
    for (const Case &c : cases) {
      SCOPED_TRACE(testing::Message() << c.formula << " mode " << mode);
      EXPECT_EQ(Check(c.formula, mode), c.answer);
    }
  }
  SmtPropOwner p = ReadProp("(x <= y /\\ (NOT x <= y))");
  EXPECT_EQ(smt_solver_mode0(p.get()), 0);
}

TEST_F(SmtSolverTest, ConstantShortCutBuildsNothing) {
  smt_time_add_preprocess(5.0);
  EXPECT_EQ(Check("(TT /\\ TT)"), -1);
  EXPECT_EQ(smt_preprocess_time(), 0.0) << "reset, and no preprocessing ran";
  EXPECT_EQ(smt_cnf_time(), 0.0);
}

// Random formulas over independent atoms: with the theories answering
// "consistent", the answer is 0 exactly when the formula is propositionally
// unsatisfiable, and never 0 for a satisfiable one.
SmtProp *RandomFormula(std::mt19937 &rng, int atoms, int depth) {
  if (depth == 0 || rng() % 4 == 0) {
    int a = static_cast<int>(rng() % atoms);
    char text[64];
    if (a % 3 == 2) {
      snprintf(text, sizeof text, "x%d = %d", a, a);
    } else {
      snprintf(text, sizeof text, "x%d <= %d", a, a);
    }
    return SmtReadProp(text);
  }
  int pick = static_cast<int>(rng() % 5);
  if (pick == 4) return SmtPropNot(RandomFormula(rng, atoms, depth - 1));
  const int32_t ops[] = {SMT_AND, SMT_OR, SMT_IMPLY, SMT_IFF};
  SmtProp *l = RandomFormula(rng, atoms, depth - 1);
  SmtProp *r = RandomFormula(rng, atoms, depth - 1);
  return SmtPropBin(ops[pick], l, r);
}

bool Eval(const SmtProp *p, uint32_t m) {
  if (p->kind == SMTU_PROP) return !Eval(p->prop1, m);
  if (p->kind == SMTB_PROP) {
    bool a = Eval(p->prop1, m), b = Eval(p->prop2, m);
    switch (p->op) {
      case SMT_AND: return a && b;
      case SMT_OR: return a || b;
      case SMT_IMPLY: return !a || b;
      default: return a == b;
    }
  }
  int atom = atoi(p->term1->name + 1);
  return (m >> atom) & 1u;
}

int ForwardToTheory(SmtSolverData *d, const int32_t *model, TheoryConflict *c) {
  return theory_check(d, model, c);
}

// Mode 1 answers, and the general search (the same theory behind another
// entry, past the shortcuts) agrees.
void ExpectModeOneAnswer(const char *formula, int answer) {
  SCOPED_TRACE(formula);
  EXPECT_EQ(Check(formula, 1), answer);
  smt_solver_set_theory_check(ForwardToTheory);
  EXPECT_EQ(Check(formula, 1), answer) << "searched";
  SmtSolverReset();
}

// Conjunctions of one-variable literals are decided without search in mode 1
// (mode 0 splits no excluded point and searches as before): each
// case has its twin that differs by one point, one bound or one conjunct.
TEST_F(SmtSolverTest, OneVariableLiteralsAreDecidedExactly) {
  struct Case {
    const char *formula;
    int answer;
  };
  const Case cases[] = {
      {"((NOT x = 0) /\\ ((NOT x = 1) /\\ (0 <= x /\\ x < 3)))", 1},
      {"((NOT x = 0) /\\ ((NOT x = 1) /\\ ((NOT x = 2) /\\ (0 <= x /\\ x < 3))))", 0},
      {"((NOT x = 0) /\\ ((NOT x = 0) /\\ (0 <= x /\\ x < 2)))", 1},
      {"((NOT x = 0) /\\ ((NOT x = 0) /\\ (0 <= x /\\ x < 1)))", 0},
      {"((NOT x = 7) /\\ ((NOT x = 0) /\\ (0 <= x /\\ x < 2)))", 1},
      {"((NOT x = 7) /\\ ((NOT x = 1) /\\ ((NOT x = 0) /\\ (0 <= x /\\ x < 2))))", 0},
      {"(x = 5 /\\ (NOT x = 4))", 1},
      {"(x = 5 /\\ (NOT x = 5))", 0},
      {"(x = 5 /\\ x = 5)", 1},
      {"(x = 5 /\\ x = 6)", 0},
      {"(x > 0 /\\ x < 2)", 1},
      {"(x > 0 /\\ x < 1)", 0},
      {"(x >= 0 /\\ x <= 0)", 1},
      {"((x + 1) <= 0 /\\ 0 <= x)", 0},
      {"((x - 1) <= 0 /\\ 1 <= x)", 1},
      {"((-x) <= (-3) /\\ x <= 3)", 1},
      {"((-x) <= (-4) /\\ x <= 3)", 0},
      {"(((x + x) - x) <= 3 /\\ 3 <= x)", 1},
      {"(((x + x) - x) <= 3 /\\ 4 <= x)", 0},
      {"(NOT (0 <= x -> x <= 5))", 1},
      {"(NOT ((0 <= x /\\ x <= 5) -> x <= 5))", 0},
      {"(NOT (x < 0 \\/ x > 0))", 1},
      {"(NOT (x < 0 \\/ (x > 0 \\/ x = 0)))", 0},
      {"(x <= (SMT_INT32_MAX + 0) /\\ x > 2147483646)", 1},
      {"(x <= (SMT_INT32_MAX + 0) /\\ x > 2147483647)", 0},
      {"(x = 1 /\\ (y = 2 /\\ (NOT y = 3)))", 1},
      {"(x = 1 /\\ (y = 2 /\\ (NOT y = 2)))", 0},
      {"((NOT x = 1) /\\ (0 <= x /\\ 1 <= 0))", 0},
  };
  for (const Case &c : cases) ExpectModeOneAnswer(c.formula, c.answer);
}

// A product with a ground factor is linear whatever form the factor takes
// (a negative literal, a negated literal or product, a difference, zero) and
// on either side. Each refuted case has a satisfiable twin one bound away;
// the two-variable ones are beyond the one-variable shortcut of mode 1.
TEST_F(SmtSolverTest, GroundFactorsKeepAProductLinear) {
  struct Case {
    const char *formula;
    int answer;
  };
  const Case cases[] = {
      {"(x < 3 /\\ ((4 * x) + ((-3) * x)) > 5)", 0},
      {"(x < 3 /\\ ((4 * x) + ((-3) * x)) > 1)", 1},
      {"(x < 3 /\\ ((2 * x) + ((-1) * x)) > 5)", 0},
      {"(x < 3 /\\ ((2 * x) + ((-1) * x)) > 1)", 1},
      {"(x < 3 /\\ ((x + x) + ((-1) * x)) > 5)", 0},
      {"(x < 3 /\\ ((x + x) + ((-1) * x)) > 1)", 1},
      {"(x < 3 /\\ ((4 * x) + (-(3 * x))) > 5)", 0},
      {"(x < 3 /\\ ((2 * x) - x) > 5)", 0},
      {"(x < 3 /\\ ((4 * x) + (x * (-3))) > 5)", 0},
      {"(x < 3 /\\ ((4 * x) + (x * (-3))) > 1)", 1},
      {"(x < 3 /\\ ((4 * x) + ((-(-3)) * x)) > 14)", 0},
      {"(x < 3 /\\ ((4 * x) + ((-(-3)) * x)) > 13)", 1},
      {"(x < 3 /\\ ((4 * x) + ((2 - 5) * x)) > 5)", 0},
      {"(x < 3 /\\ ((4 * x) + ((2 - 5) * x)) > 1)", 1},
      {"(x < 3 /\\ ((4 * x) + (((-1) * 3) * x)) > 5)", 0},
      {"(x < 3 /\\ ((4 * x) + (((-1) * 3) * x)) > 1)", 1},
      {"(x < 3 /\\ ((-0) * x) > 0)", 0},
      {"(x < 3 /\\ ((-0) * x) >= 0)", 1},
      {"(x < 3 /\\ ((x * 0) + x) > 2)", 0},
      {"(x < 3 /\\ ((x * 0) + x) > 1)", 1},
      {"((x < y /\\ y < 3) /\\ ((4 * x) + ((-3) * x)) > 5)", 0},
      {"((x < y /\\ y < 3) /\\ ((4 * x) + ((-3) * x)) > 0)", 1},
      {"((x < y /\\ y < 3) /\\ ((-3) * (y - x)) > 0)", 0},
      {"((x < y /\\ y < 3) /\\ ((-3) * (x - y)) > 0)", 1},
  };
  for (const Case &c : cases) {
    EXPECT_EQ(Check(c.formula, 0), c.answer) << c.formula << " mode 0";
    ExpectModeOneAnswer(c.formula, c.answer);
  }
}

TEST_F(SmtSolverTest, NeverUnsatForASatisfiableFormula) {
  std::mt19937 rng(4242);
  for (int round = 0; round < 150; round++) {
    int atoms = 1 + static_cast<int>(rng() % 6);
    SmtPropOwner f(RandomFormula(rng, atoms, 4));
    SCOPED_TRACE(Text(f.get()));
    bool sat = false, valid = true;
    for (uint32_t m = 0; m < (1u << atoms); m++) {
      bool v = Eval(f.get(), m);
      sat = sat || v;
      valid = valid && v;
    }
    for (int mode : {0, 1}) {
      int answer = smt_solver(f.get(), mode);
      if (sat) {
        EXPECT_NE(answer, 0) << "mode " << mode;
        EXPECT_TRUE(answer == 1 || (answer == -1 && valid)) << "mode " << mode << ": " << answer;
      } else {
        EXPECT_EQ(answer, 0) << "mode " << mode;
      }
    }
  }
}

// Theory checks written for the tests.
std::vector<std::vector<int32_t>> Models;
int RecordAndAccept(SmtSolverData *d, const int32_t *model, TheoryConflict *) {
  Models.emplace_back(model, model + d->prop_cnt + 1);
  return 1;
}
int RefuteWholeModel(SmtSolverData *d, const int32_t *model, TheoryConflict *c) {
  Models.emplace_back(model, model + d->prop_cnt + 1);
  c->kind = THEORY_CONFLICT_COMBINATION;
  return 0;
}
// Refutes every model in which atom 1 is true, with the core {1}.
int RefuteAtomOne(SmtSolverData *d, const int32_t *model, TheoryConflict *c) {
  Models.emplace_back(model, model + d->prop_cnt + 1);
  if (model[1] != 1) return 1;
  c->kind = THEORY_CONFLICT_LIA;
  c->count = 1;
  c->ids = static_cast<int32_t *>(xmalloc(sizeof(int32_t)));
  c->ids[0] = 1;
  return 0;
}

TEST_F(SmtSolverTest, SplitAtomsAreDecidedInModeOneOnly) {
  for (int mode : {0, 1}) {
    SCOPED_TRACE(mode);
    Models.clear();
    smt_solver_set_theory_check(RecordAndAccept);
    // Atoms: 1 x = y, 2 x <= y, 3 x > y, 4 x < y.
    EXPECT_EQ(Check("((NOT x = y) /\\ x <= y)", mode), 1);
    ASSERT_EQ(Models.size(), 1u);
    EXPECT_EQ(Models[0][1], 0);
    EXPECT_EQ(Models[0][2], 1);
    if (mode == 1) {
      EXPECT_TRUE(Models[0][3] == 1 || Models[0][4] == 1);
    } else {
      EXPECT_EQ(Models[0][3], -1);
      EXPECT_EQ(Models[0][4], -1);
    }
  }
}

TEST_F(SmtSolverTest, ConflictCoreBecomesABlockingClause) {
  Models.clear();
  smt_solver_set_theory_check(RefuteAtomOne);
  EXPECT_EQ(Check("(a <= 0 \\/ b <= 0)"), 1);
  ASSERT_EQ(Models.size(), 2u);
  EXPECT_EQ(Models[0][1], 1);
  EXPECT_EQ(Models[1][1], 0);
  EXPECT_EQ(Models[1][2], 1);
  Models.clear();
  EXPECT_EQ(Check("(a <= 0 /\\ b <= 0)"), 0) << "the only model is refuted";
}

TEST_F(SmtSolverTest, WholeModelBlockingUntilTheSearchFails) {
  Models.clear();
  smt_solver_set_theory_check(RefuteWholeModel);
  EXPECT_EQ(Check("(a <= 0 \\/ b <= 0)"), 0);
  EXPECT_GE(Models.size(), 3u);
  for (size_t i = 0; i < Models.size(); i++) {
    for (size_t j = 0; j < i; j++) EXPECT_NE(Models[i], Models[j]) << "a model came back";
  }
}

TEST_F(SmtSolverTest, RoundBoundEndsTheCheckAsUnknown) {
  smt_solver_set_theory_check(RefuteWholeModel);
  Models.clear();
  smt_solver_set_round_limit(2);
  EXPECT_EQ(Check("(a <= 0 \\/ b <= 0)"), 1);
  EXPECT_EQ(Models.size(), 2u);
  smt_solver_set_round_limit(0);
  Models.clear();
  EXPECT_EQ(Check("(a <= 0 \\/ b <= 0)"), 1);
  EXPECT_EQ(Models.size(), 0u);
  EXPECT_EQ(Check("(a <= 0 /\\ (NOT a <= 0))"), 0) << "no model: the bound is not reached";
}

TEST_F(SmtSolverTest, InternalErrorEndsOneCheckOnly) {
  ChildResult r = RunInChild([] {
    smt_diag_set(0);
    SmtPropOwner bad(SmtPropAtom(SMTAT_PROP_LIA, SMT_LE,
                                 SmtTermBin(SMT_NiaBTerm, SMT_MULT, SmtTermVar("x"), SmtTermVar("y")),
                                 SmtTermConst(0)));
    printf("before\n");
    int a = smt_solver(bad.get(), 1);
    printf("%d %d\n", a, smt_guard_innermost() == nullptr);
    fprintf(stderr, "err after\n");
    SmtPropOwner good = ReadProp("(x <= y /\\ (NOT x <= y))");
    printf("%d\n", smt_solver(good.get(), 1));
    // An error inside a check nested in another ends the inner one only.
    SmtCheckGuard outer;
    bool ok = smt_guard_run(&outer, [&] { printf("inner %d\n", smt_solver(bad.get(), 0)); });
    printf("outer %d\n", ok);
  });
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(r.out, "before\n-2 1\n0\ninner -2\nouter 1\n");
  EXPECT_EQ(r.err, "err after\n");
}

TEST_F(SmtSolverTest, DiagnosticsOnShowTheCheck) {
  ChildResult r = RunInChild([] {
    smt_diag_set(1);
    SmtPropOwner bad(SmtPropAtom(SMTAT_PROP_LIA, SMT_LE,
                                 SmtTermBin(SMT_NiaBTerm, SMT_DIV, SmtTermVar("x"), SmtTermVar("y")),
                                 SmtTermConst(0)));
    printf("%d\n", smt_solver(bad.get(), 1));
  });
  EXPECT_EQ(r.out, "error in NiaTermIdentify, should not have SMT_NiaBTerm in this stage\n-2\n");
  EXPECT_EQ(r.err, "smt_solver internal exit(-1)\n");
}

// Both prints go to the null device while a check runs; the key texts of a
// failing atom show what a check would otherwise write.
TEST_F(SmtSolverTest, SilentWithDiagnosticsOff) {
  ChildResult r = RunInChild([] {
    smt_diag_set(0);
    SmtPropOwner f = ReadProp("((x + 1) +[fp32] y) <=[fp32] z");
    printf("%d\n", smt_solver(f.get(), 1));
  });
  EXPECT_EQ(r.out, "-2\n");
  EXPECT_EQ(r.err, "");
}

}  // namespace

namespace {

// An iff chain over eight atoms whose every model is refuted: the searches
// learn clauses until the clause room is used up, and the check answers
// unknown instead of searching on.
TEST_F(SmtSolverTest, ExhaustedClauseRoomAnswersUnknown) {
  std::string f = "x1 <= 0";
  for (int i = 2; i <= 8; i++) f = "(x" + std::to_string(i) + " <= 0 <-> " + f + ")";
  ChildResult r = RunInChild([&] {
    smt_diag_set(1);
    smt_solver_set_theory_check(RefuteWholeModel);
    smt_solver_set_round_limit(1000000);
    SmtPropOwner p = ReadProp(f.c_str());
    printf("answer %d\n", smt_solver(p.get(), 0));
  });
  EXPECT_NE(r.out.find("too many clause\n"), std::string::npos);
  EXPECT_TRUE(r.out.size() >= 9 && r.out.compare(r.out.size() - 9, 9, "answer 1\n") == 0) << r.out;
}

}  // namespace

namespace {

int AllocateTooMuch(SmtSolverData *, const int32_t *, TheoryConflict *) {
  free(xmalloc(static_cast<size_t>(1) << 62));
  return 1;
}

// A GMP number far beyond the child's allocation limit (bit 2^33: 1 GiB).
int GmpAllocateTooMuch(SmtSolverData *, const int32_t *, TheoryConflict *) {
  mpz_t big;
  mpz_init(big);
  mpz_setbit(big, static_cast<mp_bitcnt_t>(1) << 33);
  mpz_clear(big);
  return 1;
}

// The sanitizer build caps one allocation by its options (the child's
// ASAN_OPTIONS); any other build caps the address space, which the
// sanitizer's shadow memory could not live with.
void CapAllocationsOutsideTheSanitizer() {
#if !defined(__SANITIZE_ADDRESS__)
  const rlim_t cap = static_cast<rlim_t>(512) << 20;
  rlimit limit{cap, cap};
  setrlimit(RLIMIT_AS, &limit);
#endif
}

// In the child: one check whose theory check runs out of memory, then one
// that does not.
void AnswerThenAfter(SmtTheoryCheckFn check) {
  smt_diag_set(0);
  smt_solver_set_theory_check(check);
  SmtPropOwner p = ReadProp("x <= y");
  printf("answer %d\n", smt_solver(p.get(), 1));
  SmtSolverReset();
  printf("after %d\n", smt_solver(p.get(), 1));
  fflush(stdout);
}

// Runs this test binary again on one test, with flag set and an allocator
// that returns null instead of aborting (asan_options).
ChildResult RunSelf(const char *flag, const char *test, const char *asan_options) {
  return RunInChild([&] {
    setenv(flag, "1", 1);
    setenv("ASAN_OPTIONS", asan_options, 1);
    // The one test must run whichever shard this process was.
    unsetenv("GTEST_TOTAL_SHARDS");
    unsetenv("GTEST_SHARD_INDEX");
    std::string filter = std::string("--gtest_filter=") + test;
    execl("/proc/self/exe", "/proc/self/exe", filter.c_str(), static_cast<char *>(nullptr));
    _exit(127);
  });
}

// A failed allocation inside a check ends that check with -2; outside a check
// it still ends the process with the out-of-memory message.
TEST(SmtSolverAllocationTest, FailedAllocationEndsTheCheck) {
  if (getenv("ORVO_SMT_ALLOC_CHILD") != nullptr) {
    AnswerThenAfter(AllocateTooMuch);
    free(xmalloc(static_cast<size_t>(1) << 62));
    return;
  }
  ChildResult r =
      RunSelf("ORVO_SMT_ALLOC_CHILD", "SmtSolverAllocationTest.FailedAllocationEndsTheCheck",
              "allocator_may_return_null=1:detect_leaks=1");
  EXPECT_NE(r.out.find("answer -2\nafter 1\n"), std::string::npos) << r.out;
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_NE(r.err.find("Error: out of memory (xmalloc failed to allocate 4611686018427387904 bytes)\n"),
            std::string::npos)
      << r.err;
}

// GMP's own allocation failure aborts the process ("GNU MP: Cannot allocate
// memory"); inside a check it ends that check with -2, as xmalloc's does.
// The child runs with an allocation limit in every build.
TEST(SmtSolverAllocationTest, GmpAllocationFailureEndsTheCheck) {
  if (getenv("ORVO_SMT_GMP_ALLOC_CHILD") != nullptr) {
    CapAllocationsOutsideTheSanitizer();
    AnswerThenAfter(GmpAllocateTooMuch);
    return;
  }
  ChildResult r = RunSelf("ORVO_SMT_GMP_ALLOC_CHILD",
                          "SmtSolverAllocationTest.GmpAllocationFailureEndsTheCheck",
                          "allocator_may_return_null=1:max_allocation_size_mb=256:detect_leaks=0");
  EXPECT_NE(r.out.find("answer -2\nafter 1\n"), std::string::npos) << r.out << r.err;
  EXPECT_EQ(r.err.find("GNU MP"), std::string::npos) << r.err;
  EXPECT_EQ(r.exitCode, 0) << r.err;
}

}  // namespace

namespace {

// Mode 1 splits a false equality x = y into x < y or x > y; when both are
// already false at level 0 the split clause is false as it is added, and
// the level-0 pass must see it as the conflict it is.
TEST(SmtSolverSplitTest, SplitClauseFalseWhenAdded) {
  SmtPropOwner p = ReadProp("((NOT x = y) /\\ ((NOT x > y) /\\ (NOT x < y)))");
  EXPECT_EQ(smt_solver(p.get(), 1), 0);
  // Its satisfiable twin.
  SmtPropOwner q = ReadProp("((NOT x = y) /\\ (NOT x > y))");
  EXPECT_EQ(smt_solver(q.get(), 1), 1);
}

}  // namespace
