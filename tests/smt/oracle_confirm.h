// Confirmation of an answer "unsatisfiable" by the reference solvers: both
// are asked; when neither decides in time, both are asked once more with a
// longer time (retry_ms; by default kRetryFactor times as long). An answer
// that no oracle confirms is no answer.
#pragma once

#include <string>

#include "tests/smt/smt_oracle.h"
#include "tests/smt/smtlib_print.h"

enum ConfirmVerdict {
  kConfirmUnsat,      // an oracle says unsat and none says sat
  kConfirmSat,        // an oracle found a model: our answer is wrong
  kConfirmDisagree,   // the oracles contradict each other (set aside)
  kConfirmUndecided,  // neither decided, also with the longer time
};

class UnsatConfirmer {
 public:
  static constexpr int kRetryFactor = 4;

  explicit UnsatConfirmer(int timeout_ms, int retry_ms = 0)
      : z3_("z3", timeout_ms),
        cvc5_("cvc5", timeout_ms),
        z3_long_("z3", retry_ms > 0 ? retry_ms : timeout_ms * kRetryFactor),
        cvc5_long_("cvc5", retry_ms > 0 ? retry_ms : timeout_ms * kRetryFactor) {}

  // Whether the claim text is unsatisfiable; *retried tells whether the
  // longer time was needed, *answers names both answers for a report.
  ConfirmVerdict Confirm(const SmtLibText &text, bool *retried = nullptr,
                         std::string *answers = nullptr) {
    OracleAnswer a = z3_.Query(text);
    OracleAnswer b = cvc5_.Query(text);
    bool again = !OracleDecided(a) && !OracleDecided(b);
    if (again) {
      a = z3_long_.Query(text);
      b = cvc5_long_.Query(text);
    }
    if (retried != nullptr) *retried = again;
    if (answers != nullptr)
      *answers = std::string("z3 ") + OracleAnswerName(a) + ", cvc5 " + OracleAnswerName(b);
    if (OracleDecided(a) && OracleDecided(b) && a != b) return kConfirmDisagree;
    if (a == kOracleSat || b == kOracleSat) return kConfirmSat;
    if (a == kOracleUnsat || b == kOracleUnsat) return kConfirmUnsat;
    return kConfirmUndecided;
  }

 private:
  Oracle z3_;
  Oracle cvc5_;
  Oracle z3_long_;
  Oracle cvc5_long_;
};
