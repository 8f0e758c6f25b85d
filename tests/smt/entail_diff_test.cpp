// SingleSmtPropCheck against the reference solvers: for generated source and
// target pairs, our -1 (the target is false under the source) needs S /\ T
// to be unsatisfiable, and our 0 (the target follows) needs S /\ ~T to be.
//
// NOTE: this test needs z3 and cvc5 (make deps installs them); without them
// it fails with a message rather than letting an unsound answer pass.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "smt/entail.h"
#include "smt/smt_term.h"
#include "tests/smt/oracle_confirm.h"
#include "tests/smt/smt_gen.h"
#include "tests/smt/smt_oracle.h"
#include "tests/smt/smt_support.h"
#include "tests/smt/smtlib_print.h"

namespace {

struct PairStats {
  int pairs = 0;
  int answers[3] = {0, 0, 0};  // -1, 0, 1
  int confirmed = 0;           // decided answers an oracle confirmed
  int unconfirmed = 0;  // decided answers no oracle decided, also with a longer time: failures
  int disagree = 0;
  int unprintable = 0;
  int failures = 0;
};

using SingleCheck = int32_t (*)(const SmtProp *source, const SmtProp *target);

class PairChecker {
 public:
  explicit PairChecker(SingleCheck check = SingleSmtPropCheck, int timeout_ms = kOracleAskMs,
                       int retry_ms = kOracleRetryMs)
      : check_(check), oracles_(timeout_ms, retry_ms) {}

  // Checks one pair; a failure is described in log.
  void Check(const SmtProp *s, const SmtProp *t, const std::string &label, PairStats *stats, std::string *log) {
    stats->pairs++;
    int32_t ours = check_(s, t);
    stats->answers[ours + 1]++;
    if (ours == 1) return;
    // -1: S /\ T must be unsatisfiable; 0: S /\ ~T must be.
    SmtProp *claim = SmtPropBin(SMT_AND, SmtPropCopy(s), ours == -1 ? SmtPropCopy(t) : SmtPropNot(SmtPropCopy(t)));
    SmtLibText text;
    if (!SmtLibPrint(claim, &text)) {
      stats->unprintable++;
      SmtPropFree(claim);
      return;
    }
    std::string answers;
    ConfirmVerdict v = oracles_.Confirm(text, nullptr, &answers);
    if (v == kConfirmDisagree) {
      stats->disagree++;
    } else if (v == kConfirmUnsat) {
      stats->confirmed++;
    } else {
      if (v == kConfirmUndecided) stats->unconfirmed++;
      stats->failures++;
      *log += "FAIL " + label + ": SingleSmtPropCheck answered " + std::to_string(ours) + " but " +
              (v == kConfirmSat ? "an oracle found a model of " : "no oracle decided ") +
              (ours == -1 ? "S /\\ T" : "S /\\ ~T") + " (" + answers + ")\n  S: " + Text(s) +
              "\n  T: " + Text(t) + "\n  SMT-LIB:\n" + text.Script();
    }
    SmtPropFree(claim);
  }

 private:
  SingleCheck check_;
  UnsatConfirmer oracles_;
};

TEST(EntailDiff, WrongAnswersAreCaught) {
  if (!RequireOracles()) return;
  // x < 0 and the target x < 1: "refuted" and "proved" of the converse are wrong.
  SmtProp *s = SmtPropAtom(SMTAT_PROP_LIA, SMT_LT, SmtTermVar("x"), SmtTermConst(0));
  SmtProp *t = SmtPropAtom(SMTAT_PROP_LIA, SMT_LT, SmtTermVar("x"), SmtTermConst(1));
  struct Case {
    const char *name;
    SingleCheck check;
    const SmtProp *source;
    const SmtProp *target;
    int failures;
  };
  const Case cases[] = {
      {"RefutedWhenItFollows", [](const SmtProp *, const SmtProp *) { return -1; }, s, t, 1},
      {"ProvedWhenItDoesNot", [](const SmtProp *, const SmtProp *) { return 0; }, t, s, 1},
      {"Unknown", [](const SmtProp *, const SmtProp *) { return 1; }, t, s, 0},
      {"Real", SingleSmtPropCheck, s, t, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    PairChecker checker(c.check);
    PairStats stats;
    std::string log;
    checker.Check(c.source, c.target, c.name, &stats, &log);
    EXPECT_EQ(stats.failures, c.failures) << log;
    EXPECT_EQ(log.empty(), c.failures == 0);
  }
  SmtPropFree(s);
  SmtPropFree(t);
}

// "Proved" where no oracle decides, even asked again with a longer time, is
// a failure, not a count: a stand-in answers 0 for a cubic target.
TEST(EntailDiff, UnconfirmedAnswersFail) {
  if (!RequireOracles()) return;
  SmtPropOwner s = ReadProp("(x >= 1 /\\ (y >= 1 /\\ z >= 1))");
  SmtPropOwner t = ReadProp("(NOT ((x * (x * x)) + (y * (y * y))) = (z * (z * z)))");
  PairChecker checker([](const SmtProp *, const SmtProp *) { return 0; }, 100, 400);
  PairStats stats;
  std::string log;
  checker.Check(s.get(), t.get(), "cubic", &stats, &log);
  EXPECT_EQ(stats.unconfirmed, 1);
  EXPECT_EQ(stats.failures, 1);
  EXPECT_NE(log.find("FAIL cubic: SingleSmtPropCheck answered 0 but no oracle decided S /\\ ~T"),
            std::string::npos)
      << log;
}

TEST(EntailDiff, SingleChecksAgainstOracles) {
  if (!RequireOracles()) return;
  struct Part {
    std::vector<int> fragments;
    int n;
    int source_atoms;
    int target_atoms;
  };
  const Part parts[] = {
      {{kFragProp, kFragLia, kFragUf, kFragUflia, kFragNia}, 50, 8, 3},
      {{kFragFp32}, 16, 5, 2},
      {{kFragFp64, kFragFpConv}, 8, 4, 2},
      {{kFragOps}, 40, 6, 2},
  };
  PairChecker checker;
  std::vector<PairStats> stats(kFragCount);
  std::string log;
  for (const Part &part : parts) {
    SmtGenParams sp;
    sp.max_atoms = part.source_atoms;
    SmtGenParams tp;
    tp.max_atoms = part.target_atoms;
    for (int f : part.fragments) {
      PairStats &st = stats[static_cast<size_t>(f)];
      for (int i = 0; i < part.n; i++) {
        uint64_t ss = SmtGenSeed(2029, f, 2 * static_cast<uint64_t>(i));
        uint64_t ts = SmtGenSeed(2029, f, 2 * static_cast<uint64_t>(i) + 1);
        SmtProp *s = SmtGenerate(f, ss, sp);
        SmtProp *t = SmtGenerate(f, ts, tp);
        std::string label = std::string(SmtFragmentName(f)) + " pair " + std::to_string(i) + " (seeds " +
                            std::to_string(ss) + ", " + std::to_string(ts) + ")";
        checker.Check(s, t, label, &st, &log);
        // Targets that follow from the source or contradict it, so that the
        // answers 0 and -1 are held against the oracles as well.
        SmtProp *weaker = SmtPropBin(SMT_OR, SmtPropCopy(s), SmtPropCopy(t));
        checker.Check(s, weaker, label + " S \\/ T", &st, &log);
        SmtProp *negated = SmtPropNot(SmtPropCopy(s));
        checker.Check(s, negated, label + " ~S", &st, &log);
        SmtProp *both = SmtPropBin(SMT_AND, SmtPropCopy(s), SmtPropCopy(t));
        checker.Check(both, t, label + " S /\\ T |- T", &st, &log);
        SmtPropFree(both);
        SmtPropFree(negated);
        SmtPropFree(weaker);
        SmtPropFree(s);
        SmtPropFree(t);
      }
    }
  }
  for (int f = 0; f < kFragCount; f++) {
    const PairStats &st = stats[static_cast<size_t>(f)];
    if (st.pairs == 0) continue;
    SCOPED_TRACE(SmtFragmentName(f));
    fprintf(stderr, "%-7s pairs %3d  -1 %3d  0 %3d  1 %3d  confirmed %3d  unconfirmed %2d  disagree %d  unprintable %d\n",
            SmtFragmentName(f), st.pairs, st.answers[0], st.answers[1], st.answers[2], st.confirmed, st.unconfirmed,
            st.disagree, st.unprintable);
    EXPECT_EQ(st.failures, 0);
    EXPECT_EQ(st.unprintable, 0);
  }
  EXPECT_EQ(log, "");
  // The decided answers were put to the oracles at all.
  const PairStats &lia = stats[kFragLia];
  EXPECT_GT(lia.answers[0], 0);
  EXPECT_GT(lia.answers[1], 0);
}

}  // namespace
