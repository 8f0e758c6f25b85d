// PropEntail against the reference solvers: the rewriting the service does
// before its solver (substitutions, antisymmetry, quantifier matching with
// index shifts, element-access instances, the translation) is held against
// z3 and cvc5 on the untranslated implication, printed by the tests' own
// reading of the notation.
//
// NOTE: this test needs z3 and cvc5; without them it fails with a message.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/assertions/logic_fixture.h"
#include "tests/smt/entail_gen.h"
#include "tests/smt/smt_support.h"

namespace {

class EntailPropDiff : public LogicEnvTest {
 protected:
  entail_notation::Builder b{&env};
  void SetUp() override {
    LogicEnvTest::SetUp();
    entail_gen::Declare(&b);
  }
  int Status(const std::vector<std::string> &sources, const std::string &target) {
    PropList *s = nullptr;
    for (auto it = sources.rbegin(); it != sources.rend(); ++it)
      s = PropListPrepend(b.Formula(*it), s);
    PropList *t = PropListPrepend(b.Formula(target), nullptr);
    PropEntailResult *r = PropEntail(s, t, &env);
    int status = r->status;
    PropEntailResultFree(r);
    PropListFree(s);
    PropListFree(t);
    return status;
  }
};

// The fixed-seed slice of the long run (tool_entaildiff).
TEST_F(EntailPropDiff, FixedSeedSlice) {
  if (!RequireOracles()) return;
  UnsatConfirmer oracles(kOracleAskMs, kOracleRetryMs);
  entail_gen::Generator gen(2031);
  entail_gen::Stats stats;
  std::string log;
  for (int i = 0; i < 200; i++) {
    entail_gen::Case c = gen.Next();
    entail_gen::CheckCase(c, &env, &b, &oracles, "case " + std::to_string(i) + " (seed 2031)",
                          &stats, &log);
  }
  entail_gen::PrintStats(stderr, stats);
  EXPECT_EQ(log, "");
  EXPECT_EQ(stats.failures, 0);
  EXPECT_EQ(stats.unconfirmed, 0);
  // Both decided answers were put to the oracles at all.
  EXPECT_GT(stats.answers[0], 0);
  EXPECT_GT(stats.answers[2], 0);
}

// The same with x % d, x / d and x & m among the terms: the facts the
// solver knows of them hold for the operators' meaning.
TEST_F(EntailPropDiff, OperatorSlice) {
  if (!RequireOracles()) return;
  UnsatConfirmer oracles(kOracleAskMs, kOracleRetryMs);
  entail_gen::Generator gen(2033, true);
  entail_gen::Stats stats;
  std::string log;
  for (int i = 0; i < 150; i++) {
    entail_gen::Case c = gen.Next();
    entail_gen::CheckCase(c, &env, &b, &oracles,
                          "operator case " + std::to_string(i) + " (seed 2033)", &stats, &log);
  }
  entail_gen::PrintStats(stderr, stats);
  EXPECT_EQ(log, "");
  EXPECT_EQ(stats.failures, 0);
  EXPECT_EQ(stats.unconfirmed, 0);
  EXPECT_GT(stats.answers[2], 0);
}

// A wrong answer of the service is caught: the printer and the oracles are
// not merely agreeing with anything.
TEST_F(EntailPropDiff, WrongClaimsAreCaught) {
  if (!RequireOracles()) return;
  UnsatConfirmer oracles(kOracleAskMs, kOracleRetryMs);
  entail_gen::Printer printer;
  struct Row {
    const char *name;
    entail_gen::Case c;
    bool negate;
    ConfirmVerdict want;
  };
  const std::vector<Row> rows = {
      {"ProvedFollows", {{"(== x 3)", "(<= (+ x 1) y)"}, "(>= y 4)"}, true, kConfirmUnsat},
      {"ProvedDoesNot", {{"(<= x y)"}, "(< x y)"}, true, kConfirmSat},
      {"ElementDefaults", {{"(== (idx l x) 5)"}, "(== (Znth :Z x l 1) 5)"}, true, kConfirmSat},
      {"ElementZero", {{"(== (idx l x) 5)"}, "(== (Znth :Z x l 0) 5)"}, true, kConfirmUnsat},
      {"FloatNaN", {{}, "(== s s)"}, true, kConfirmSat},
      // The printer's reading of the operators: C's truncating division.
      {"RemainderBelowDivisor", {{"(>= x 0)"}, "(< (% x 4) 4)"}, true, kConfirmUnsat},
      {"RemainderOfNegative", {{"(< x 0)"}, "(>= (% x 4) 0)"}, true, kConfirmSat},
      {"RemainderFollowsDividend", {{"(== x (neg 7))"}, "(== (% x 2) (neg 1))"}, true, kConfirmUnsat},
      {"QuotientTruncates", {{"(== x (neg 7))"}, "(== (/ x 2) (neg 3))"}, true, kConfirmUnsat},
      {"QuotientBounds", {{"(<= x 0)"}, "(<= (* 4 (/ x 4)) x)"}, true, kConfirmSat},
      {"MaskOfNegative", {{"(== x (neg 1))"}, "(== (& x 6) 6)"}, true, kConfirmUnsat},
      {"MaskReachesItself", {{}, "(< (& x 4) 4)"}, true, kConfirmSat},
      {"ShiftedRange",
       {{"(forall i Z (=> (and (<= 0 i) (< i n)) (P i)))"},
        "(forall i Z (=> (and (<= 1 i) (< i (+ n 1))) (P (- i 1))))"},
       true,
       kConfirmUnsat},
      {"ExistsForall",
       {{"(exists i Z (and (and (<= 0 i) (< i n)) (P i)))"},
        "(forall i Z (=> (and (<= 0 i) (< i n)) (P i)))"},
       true,
       kConfirmSat},
  };
  for (const Row &r : rows) {
    SCOPED_TRACE(r.name);
    SmtLibText text = printer.Claim(r.c, r.negate);
    EXPECT_EQ(oracles.Confirm(text), r.want) << text.Script();
  }
}

// Hand-written entailments per rewriting step that must stay undecided (or
// be refuted only when that is true), each with a twin that is proved.
TEST_F(EntailPropDiff, RewritingStepsStayUndecided) {
  struct Row {
    const char *name;
    std::vector<std::string> sources;
    std::string target;
    int want;
  };
  const std::vector<Row> rows = {
      // An existential source says nothing about every element.
      {"ExistsAgainstForall",
       {"(exists i Z (and (and (<= 0 i) (< i n)) (P i)))"},
       "(forall i Z (=> (and (<= 0 i) (< i n)) (P i)))",
       0},
      {"ForallAgainstForall",
       {"(forall i Z (=> (and (<= 0 i) (< i n)) (P i)))"},
       "(forall i Z (=> (and (<= 0 i) (< i n)) (P i)))",
       1},
      // A shifted range without a matching instance.
      {"ShiftedRangeWithoutInstance",
       {"(forall i Z (=> (and (<= 0 i) (< i n)) (>= (idx l i) 0)))"},
       "(forall i Z (=> (and (<= 0 i) (< i (+ n 1))) (>= (idx l i) 0)))",
       0},
      {"ShiftedRangeOutsideBy1",
       {"(forall i Z (=> (and (<= 0 i) (< i n)) (>= (idx l i) 0)))"},
       "(forall i Z (=> (and (<= 1 i) (< i (+ n 1))) (>= (idx l i) 0)))",
       0},
      {"ElementInstance",
       {"(forall i Z (=> (and (<= 0 i) (< i n)) (>= (idx l i) 0)))", "(<= 0 x)", "(< x n)"},
       "(>= (idx l x) 0)",
       1},
      // List elements with another default are other terms.
      {"ElementDefaultOne", {"(== (idx l x) 5)"}, "(== (Znth :Z x l 1) 5)", 0},
      {"ElementDefaultZero", {"(== (idx l x) 5)"}, "(== (Znth :Z x l 0) 5)", 1},
      // Floating equality is not reflexive: s may be NaN.
      {"FloatEqualityNaN", {}, "(== s s)", 0},
      {"FloatOrderKept", {"(< s t)"}, "(< s t)", 1},
      // s == t holds for +0 and -0, whose reciprocals differ: no substitution.
      {"FloatZeroSigns", {"(== s t)"}, "(== (fp32_div 1.0f s) (fp32_div 1.0f t))", 0},
  };
  for (const Row &r : rows) {
    SCOPED_TRACE(r.name);
    EXPECT_EQ(Status(r.sources, r.target), r.want);
  }
}

}  // namespace
