// The reference solvers and the differential harness: known answers through
// z3 and cvc5, the harness catching a solver that answers wrongly, the
// regression files and the fixed-seed slice of the long differential run.
//
// NOTE: these tests need z3 and cvc5 (make deps installs them). When one is
// missing they fail with a message: skipping would let an unsound solver
// pass unnoticed.
#include <dirent.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/smt/smt_diff.h"
#include "tests/smt/smt_support.h"
#include "tests/smt/smtlib_print.h"
#include "tests/smt/smtlib_read.h"
#include "tests/checker/run_helper.h"

namespace {

const std::string kRegress = std::string(ORVO_TEST_DATA) + "/smt/regress";

// A log the harness writes into, read back as a string.
class Log {
 public:
  Log() : f_(open_memstream(&buf_, &size_)) {}
  ~Log() {
    fclose(f_);
    free(buf_);
  }
  FILE *File() { return f_; }
  std::string Text() {
    fflush(f_);
    return std::string(buf_, size_);
  }

 private:
  char *buf_ = nullptr;
  size_t size_ = 0;
  FILE *f_;
};

using testrun::ReadFile;

struct KnownCase {
  const char *name;
  const char *formula;  // as the solver prints it
  OracleAnswer want;
};

// Small formulas with known answers, printed by our printer; fp cases at
// the edges of IEEE arithmetic.
const KnownCase kKnown[] = {
    {"TinyAddendVanishes", "(x =[fp32] real2float32(0.0000000001) /\\ (x +[fp32] real2float32(1.0)) =[fp32] real2float32(1.0))",
     kOracleSat},
    {"TinyAddendStaysAbove", "(x =[fp32] real2float32(0.0000000001) /\\ (x +[fp32] real2float32(1.0)) >[fp32] real2float32(1.0))",
     kOracleUnsat},
    {"MaxPlusSmallRoundsBack",
     "(x =[fp32] FLOAT32_MAX /\\ (x +[fp32] real2float32(10000000000000000000000000000000.0)) =[fp32] FLOAT32_MAX)",
     kOracleSat},
    {"MaxPlusSmallNotAbove",
     "(x =[fp32] FLOAT32_MAX /\\ (x +[fp32] real2float32(10000000000000000000000000000000.0)) >[fp32] FLOAT32_MAX)",
     kOracleUnsat},
    {"MaxPlusMaxIsInfinite", "(FLOAT32_MAX +[fp32] FLOAT32_MAX) =[fp32] real2float32(inf)", kOracleSat},
    {"NanUnequalToItself", "(NOT real2float32(nan) =[fp32] real2float32(nan))", kOracleSat},
    {"NanEqualToItself", "real2float64(nan) =[fp64] real2float64(nan)", kOracleUnsat},
    {"MinusZeroEqualsZero", "(-[fp32] real2float32(0.0)) =[fp32] real2float32(0.0)", kOracleSat},
    {"MinusZeroUnequalToZero", "(NOT (-[fp64] real2float64(0.0)) =[fp64] real2float64(0.0))", kOracleUnsat},
    {"LiteralRoundedOnce", "(NOT real2float32(1.00000005960464477551) =[fp32] real2float32(1.00000011920928955078125))",
     kOracleUnsat},
    {"IntegerConstantRoundedOnce", "(NOT 1152921573326323713 =[fp32] real2float32(1152921642045800448.0))", kOracleUnsat},
    {"ConversionOfNegative", "(NOT Z_to_fp64((-3)) =[fp64] (-[fp64] real2float64(3.0)))", kOracleUnsat},
    {"WideningIsExact", "(NOT fp32_to_fp64(real2float32(0.1)) =[fp64] real2float64(0.100000001490116119384765625))",
     kOracleUnsat},
    {"SquareRoot", "(NOT (sqrt[fp64] real2float64(2.25)) =[fp64] real2float64(1.5))", kOracleUnsat},
    {"Float64Min", "FLOAT64_MIN <[fp64] (-[fp64] FLOAT64_MAX)", kOracleUnsat},
    {"SubnormalAboveZero", "real2float32(0.0) <[fp32] real2float32(0.000000000000000000000000000000000000000000001)",
     kOracleSat},
    {"MidpointTiesToEven", "(NOT real2float32(16777217.0) =[fp32] real2float32(16777216.0))", kOracleUnsat},
    {"Propositional", "(b = true /\\ (NOT b = true))", kOracleUnsat},
    {"IntegerLimits", "(NOT ((SMT_INT64_MAX * 2) + 1) = 18446744073709551615)", kOracleUnsat},
    {"Int8Limit", "SMT_INT8_MAX = 127", kOracleSat},
    {"LinearBounds", "(x < 0 /\\ x > 0)", kOracleUnsat},
    {"Congruence", "(a = b /\\ (NOT f(a) = f(b)))", kOracleUnsat},
    {"VariableAtTwoSorts", "(x = 1 /\\ x =[fp32] real2float32(2.0))", kOracleSat},
};

TEST(SmtOracle, KnownAnswersThroughBothSolvers) {
  if (!RequireOracles()) return;
  Oracle z3("z3", kOracleRetryMs);
  Oracle cvc5("cvc5", kOracleRetryMs);
  for (const KnownCase &c : kKnown) {
    SCOPED_TRACE(c.name);
    SmtPropOwner p = ReadProp(c.formula);
    SmtLibText t;
    std::string error;
    ASSERT_TRUE(SmtLibPrint(p.get(), &t, &error)) << error;
    EXPECT_EQ(z3.Query(t), c.want) << z3.LastError() << "\n" << t.Script();
    EXPECT_EQ(cvc5.Query(t), c.want) << cvc5.LastError() << "\n" << t.Script();
  }
}

TEST(SmtOracle, ErrorsAndRestarts) {
  if (!RequireOracles()) return;
  Oracle z3("z3", kOracleRetryMs);
  SmtLibText bad{"", "(undeclared_name)"};
  EXPECT_EQ(z3.Query(bad), kOracleError);
  EXPECT_NE(z3.LastError().find("(error"), std::string::npos);
  // The same process answers the next query.
  SmtLibText good{"(declare-const x Int)\n", "(> x 0)"};
  EXPECT_EQ(z3.Query(good), kOracleSat);
  Oracle missing("orvo-no-such-solver", kOracleRetryMs);
  EXPECT_EQ(missing.Query(good), kOracleError);
}

// Fake solvers for the harness.
int AlwaysUnsat(const SmtProp *, int, bool *room) {
  *room = false;
  return 0;
}
int AlwaysInternal(const SmtProp *, int, bool *room) {
  *room = false;
  return -2;
}
int AlwaysUnknown(const SmtProp *, int, bool *room) {
  *room = false;
  return 1;
}
int AlwaysUnknownOutOfRoom(const SmtProp *, int, bool *room) {
  *room = true;
  return 1;
}
int AlwaysValid(const SmtProp *, int, bool *room) {
  *room = false;
  return -1;
}

TEST(SmtDiffHarness, CatchesSolverThatAlwaysAnswersUnsat) {
  if (!RequireOracles()) return;
  Log log;
  SmtDiffHarness h(AlwaysUnsat, kOracleAskMs, log.File(), kOracleRetryMs);
  std::vector<SmtDiffStats> stats(kFragCount);
  SmtGenParams params;
  params.max_atoms = 6;
  EXPECT_FALSE(h.RunGenerated({kFragProp, kFragLia}, 5, 3, params, stats.data()));
  EXPECT_GT(stats[kFragProp].failures + stats[kFragLia].failures, 0);
  std::string text = log.Text();
  EXPECT_NE(text.find("FAIL: UNSOUND: answered 0 (unsatisfiable) but the oracle found a model"), std::string::npos)
      << text;
  EXPECT_NE(text.find("fragment prop, seed 3, formula "), std::string::npos) << text;
  EXPECT_NE(text.find("  solver text: "), std::string::npos);
  EXPECT_NE(text.find("  SMT-LIB:\n(set-logic ALL)\n"), std::string::npos);
  EXPECT_NE(text.find("  shrunk, solver text: "), std::string::npos);
  EXPECT_NE(text.find("  shrunk, SMT-LIB:\n"), std::string::npos);
}

TEST(SmtDiffHarness, ShrinksToASmallFailingFormula) {
  if (!RequireOracles()) return;
  Log log;
  SmtDiffHarness h(AlwaysUnsat, kOracleAskMs, log.File(), kOracleRetryMs);
  SmtPropOwner p = ReadProp("((x < 0 /\\ y = 1) \\/ (x > 5 -> (NOT (x + y) = 3)))");
  SmtDiffStats stats;
  EXPECT_FALSE(h.Check(p.get(), false, true, "hand-made", &stats));
  std::string text = log.Text();
  size_t at = text.find("  shrunk, solver text: ");
  ASSERT_NE(at, std::string::npos) << text;
  std::string shrunk = text.substr(at + 23, text.find('\n', at) - at - 23);
  // One atom is left: every connective was removed.
  EXPECT_EQ(shrunk.find("/\\"), std::string::npos) << shrunk;
  EXPECT_EQ(shrunk.find("\\/"), std::string::npos) << shrunk;
  EXPECT_EQ(shrunk.find("->"), std::string::npos) << shrunk;
}

TEST(SmtDiffHarness, FailureRules) {
  if (!RequireOracles()) return;
  struct Case {
    const char *name;
    int (*solver)(const SmtProp *, int, bool *);
    const char *formula;
    bool complete;
    bool generated;
    SmtDiffFailure want;
  };
  const Case cases[] = {
      {"UnsatOnSatisfiable", AlwaysUnsat, "x < 3", false, false, kDiffUnsound},
      {"UnsatOnUnsatisfiable", AlwaysUnsat, "(x < 3 /\\ x > 3)", false, false, kDiffNone},
      {"ValidOnUnsatisfiable", AlwaysValid, "(x < 3 /\\ x > 3)", false, false, kDiffWrongValid},
      {"InternalErrorOnGenerated", AlwaysInternal, "x < 3", false, true, kDiffInternal},
      {"InternalErrorOnAFile", AlwaysInternal, "x < 3", false, false, kDiffNone},
      {"UnknownOnUnsatisfiablePropositional", AlwaysUnknown, "(b = true /\\ (NOT b = true))", true, true,
       kDiffIncomplete},
      {"UnknownWhenRoomRanOut", AlwaysUnknownOutOfRoom, "(b = true /\\ (NOT b = true))", true, true, kDiffNone},
      {"UnknownOnUnsatisfiableFunctions", AlwaysUnknown, "(a = b /\\ (NOT f(a) = f(b)))", false, true, kDiffNone},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    Log log;
    SmtDiffHarness h(c.solver, kOracleAskMs, log.File(), kOracleRetryMs);
    SmtPropOwner p = ReadProp(c.formula);
    SmtDiffOutcome o = h.Evaluate(p.get(), c.complete, c.generated);
    EXPECT_EQ(o.failure, c.want);
  }
}

// A 0 that neither oracle decides, even asked again with a longer time, is a
// failure with the formula printed and shrunk: a stand-in solver answers 0
// on a cubic equation no oracle settles in a fraction of a second.
TEST(SmtDiffHarness, UnconfirmedUnsatFails) {
  if (!RequireOracles()) return;
  Log log;
  SmtDiffHarness h(AlwaysUnsat, 100, log.File());
  SmtPropOwner p = ReadProp(
      "(((x * (x * x)) + (y * (y * y))) = (z * (z * z)) /\\ (x >= 1 /\\ (y >= 1 /\\ z >= 1)))");
  SmtDiffStats stats;
  EXPECT_FALSE(h.Check(p.get(), false, true, "cubic", &stats));
  EXPECT_EQ(stats.retried, 1);
  EXPECT_EQ(stats.failures, 1);
  std::string text = log.Text();
  EXPECT_NE(text.find("FAIL: UNCONFIRMED"), std::string::npos) << text;
  EXPECT_NE(text.find("  solver text: "), std::string::npos) << text;
  EXPECT_NE(text.find("  shrunk, solver text: "), std::string::npos) << text;
  // The real solver does not claim unsat here, so nothing needs confirming.
  SmtDiffHarness real(SmtDiffRealSolver, 100, log.File());
  SmtDiffOutcome o = real.Evaluate(p.get(), false, true);
  EXPECT_NE(o.ours[0], 0);
  EXPECT_NE(o.ours[1], 0);
  EXPECT_EQ(o.failure, kDiffNone);
}

TEST(SmtDiffHarness, BothOraclesAskedForConversionsAndUnsatAnswers) {
  if (!RequireOracles()) return;
  Log log;
  SmtDiffHarness h(AlwaysUnsat, kOracleAskMs, log.File(), kOracleRetryMs);
  SmtPropOwner p(SmtLibRead(ReadFile(kRegress + "/z3_int_to_fp32_conversion.smt2")));
  ASSERT_NE(p, nullptr);
  SmtDiffStats stats;
  bool passed = h.Check(p.get(), false, false, "conversion", &stats);
  std::string text = log.Text();
  // z3 alone answers unsat and would let the unsound 0 through; cvc5 finds
  // the model. Either the oracles disagree (set aside, reported) or, with a
  // corrected z3, the 0 fails: it never passes silently.
  if (passed) {
    EXPECT_EQ(stats.oracle_disagree, 1);
    EXPECT_NE(text.find("oracles disagree (set aside)"), std::string::npos) << text;
    EXPECT_NE(text.find("z3 unsat, cvc5 sat"), std::string::npos) << text;
  } else {
    EXPECT_NE(text.find("UNSOUND"), std::string::npos) << text;
  }
  // A satisfiable conversion formula asks cvc5 even when our answer is 1.
  SmtDiffHarness real(SmtDiffRealSolver, kOracleRetryMs, log.File());
  SmtPropOwner q = ReadProp("Z_to_fp32(n) <[fp32] real2float32(1.5)");
  SmtDiffOutcome o = real.Evaluate(q.get(), false, true);
  EXPECT_TRUE(o.asked_cvc5);
  EXPECT_EQ(o.truth, kOracleSat);
}

TEST(SmtDiffHarness, RegressionFiles) {
  if (!RequireOracles()) return;
  std::vector<std::string> names;
  DIR *dir = opendir(kRegress.c_str());
  ASSERT_NE(dir, nullptr);
  while (dirent *e = readdir(dir)) {
    std::string n = e->d_name;
    if (n.size() > 5 && n.compare(n.size() - 5, 5, ".smt2") == 0) names.push_back(n);
  }
  closedir(dir);
  std::sort(names.begin(), names.end());
  ASSERT_GE(names.size(), 20u);
  Log log;
  SmtDiffHarness h(SmtDiffRealSolver, kOracleAskMs, log.File(), kOracleRetryMs);
  SmtDiffStats stats;
  for (const std::string &n : names) {
    SCOPED_TRACE(n);
    std::string error;
    SmtPropOwner p(SmtLibRead(ReadFile(kRegress + "/" + n), &error));
    ASSERT_NE(p, nullptr) << error;
    bool propositional = n.compare(0, 13, "propositional") == 0;
    EXPECT_TRUE(h.Check(p.get(), propositional, false, n, &stats)) << log.Text();
  }
  EXPECT_EQ(stats.unprintable, 0);
  EXPECT_EQ(stats.oracle_unknown, 0);
}

// The slice of the long run that make test runs: a fixed seed, a few dozen
// formulas per fragment, fewer and smaller for floating point, where the
// reference solvers are slowest.
TEST(SmtDiffHarness, FixedSeedSlice) {
  if (!RequireOracles()) return;
  Log log;
  SmtDiffHarness h(SmtDiffRealSolver, kOracleAskMs, log.File(), kOracleRetryMs);
  std::vector<SmtDiffStats> stats(kFragCount);
  struct Part {
    std::vector<int> fragments;
    int n;
    int atoms;
  };
  const Part parts[] = {
      {{kFragProp, kFragLia, kFragUf, kFragUflia, kFragNia}, 30, 20},
      {{kFragFp32}, 12, 8},
      {{kFragFp64, kFragFpConv}, 6, 6},
      {{kFragBounds}, 40, 20},
      {{kFragOps}, 40, 12},
  };
  bool ok = true;
  for (const Part &part : parts) {
    SmtGenParams params;
    params.max_atoms = part.atoms;
    ok = h.RunGenerated(part.fragments, part.n, 2027, params, stats.data()) && ok;
  }
  EXPECT_TRUE(ok) << log.Text();
  // Propositional formulas are decided: their theory is the SAT core alone,
  // so every unsatisfiable one answers 0 and every other answer 1 comes
  // from a model, not from running out of room.
  const SmtDiffStats &prop = stats[kFragProp];
  EXPECT_EQ(prop.sat + prop.unsat, prop.formulas);
  EXPECT_GT(prop.unsat, 0);
  for (int mode = 0; mode < 2; mode++) {
    EXPECT_EQ(prop.decided[mode], prop.unsat);
    EXPECT_EQ(prop.unknown_on_unsat[mode], 0);
    EXPECT_EQ(prop.room[mode], 0);
  }
  for (int f = 0; f < kFragCount; f++) {
    SCOPED_TRACE(SmtFragmentName(f));
    EXPECT_EQ(stats[static_cast<size_t>(f)].unprintable, 0);
    EXPECT_EQ(stats[static_cast<size_t>(f)].failures, 0);
  }
}

}  // namespace
