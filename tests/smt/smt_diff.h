// The differential harness: every formula goes through our smt_solver in
// both modes and through the reference solvers, and the answers are held
// against each other.
//
// z3 is asked first; cvc5 when z3 answers unknown or times out, and also
// whenever our solver answers 0 or the formula converts integers to floating
// point: one oracle alone could hide an unsound answer (z3 4.8.12 answers
// unsat for n > 100000000, m = n + 1, to_fp(n) = to_fp(m) in binary32,
// where cvc5 finds n = 100000001). Oracles that disagree are reported and
// the formula is set aside.
//
// An undecided oracle answer is asked again with a longer time before it
// counts wherever a verdict rests on it: for our 0, for a formula of a
// fragment where the solver is complete, and for a fixed (not generated)
// formula, which the oracles must decide.
//
// Failures: our 0 when the oracle finds a model (unsound); our 0 that no
// oracle confirms, even when asked again with a longer time (an answer
// nobody checked is no answer); our -1 when the oracle says unsat; our -2 on a generated formula;
// our 1 on an unsatisfiable propositional formula unless the clause room ran out. Other answers 1
// to unsatisfiable formulas are counted per fragment. A failure prints the seed, the formula in
// both texts and a shrunk version that still fails.
#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "smt/smt_infra.h"
#include "smt/smt_solver.h"
#include "smt/smt_term.h"
#include "tests/smt/smt_gen.h"
#include "tests/smt/smt_oracle.h"
#include "tests/smt/smtlib_print.h"

// Our side of a check: the answer, and in *room_out whether an answer 1
// came from running out of room (clause store or round bound) rather than
// from a model that passed the theories.
using SmtDiffSolver = std::function<int(const SmtProp *p, int mode, bool *room_out)>;

namespace smtdiff {

inline int &LastTheoryAnswer() {
  static int answer = -1;
  return answer;
}

inline int RecordingTheoryCheck(SmtSolverData *d, const int32_t *model, TheoryConflict *conflict) {
  int r = theory_check(d, model, conflict);
  LastTheoryAnswer() = r;
  return r;
}

}  // namespace smtdiff

// smt_solver itself as the verifier calls it. An answer 1 is asked again
// with the driver's theory check watched, so that a 1 from exhausted room
// tells itself apart from a model that passed; the first call runs with the
// installed check untouched, since the solver takes its shortcuts only while
// its own theory is installed.
inline int SmtDiffRealSolver(const SmtProp *p, int mode, bool *room_out) {
  *room_out = false;
  int answer = smt_solver(p, mode);
  if (answer != 1) return answer;
  smtdiff::LastTheoryAnswer() = -1;
  smt_solver_set_theory_check(smtdiff::RecordingTheoryCheck);
  int searched = smt_solver(p, mode);
  smt_solver_set_theory_check(nullptr);
  *room_out = searched == 1 && smtdiff::LastTheoryAnswer() <= 0;
  return answer;
}

enum SmtDiffFailure {
  kDiffNone,
  kDiffUnsound,
  kDiffUnconfirmed,
  kDiffWrongValid,
  kDiffInternal,
  kDiffIncomplete
};

inline const char *SmtDiffFailureName(SmtDiffFailure f) {
  switch (f) {
    case kDiffNone: return "none";
    case kDiffUnsound: return "UNSOUND: answered 0 (unsatisfiable) but the oracle found a model";
    case kDiffUnconfirmed:
      return "UNCONFIRMED: answered 0 (unsatisfiable) but no oracle decided, also with a longer "
             "time";
    case kDiffWrongValid: return "answered -1 (valid) but the oracle says unsat";
    case kDiffInternal: return "answered -2 (internal error) on a generated formula";
    case kDiffIncomplete: return "answered 1 on an unsatisfiable formula where the solver is complete";
  }
  return "?";
}

struct SmtDiffOutcome {
  bool printed = false;
  std::string print_error;
  int ours[2] = {0, 0};  // by mode
  bool room[2] = {false, false};
  OracleAnswer z3 = kOracleUnknown;
  OracleAnswer cvc5 = kOracleUnknown;
  bool asked_cvc5 = false;
  bool retried = false;  // undecided at first where it counts: asked again, longer
  bool disagree = false;
  OracleAnswer truth = kOracleUnknown;
  SmtDiffFailure failure = kDiffNone;
  int failing_mode = -1;
};

struct SmtDiffStats {
  int formulas = 0;
  int unprintable = 0;
  int sat = 0;
  int unsat = 0;
  int oracle_unknown = 0;
  int oracle_disagree = 0;
  int retried = 0;                    // undecided at first where it counts, asked again, longer
  int decided[2] = {0, 0};            // answers 0 or -1 by mode
  int unknown_on_unsat[2] = {0, 0};   // answers 1 to unsatisfiable formulas
  int room[2] = {0, 0};               // answers 1 from exhausted room
  int failures = 0;
};

// Whether a term or proposition converts integers to floating point.
inline bool SmtTermHasIntToFp(const SmtTerm *t) {
  if (t == nullptr) return false;
  if (t->kind == SMT_UFTerm) {
    std::string n = t->uf->name;
    if (n == "Z_to_fp32" || n == "Z_to_fp64") return true;
    for (int32_t i = 0; i < t->uf->count; i++) {
      if (SmtTermHasIntToFp(t->uf->args[i])) return true;
    }
    return false;
  }
  bool binary = t->kind == SMT_LiaBTerm || t->kind == SMT_NiaBTerm ||
                ((t->kind == SMT_Fp32Term || t->kind == SMT_Fp64Term) && !SmtOpIsUnaryFp(t->op));
  bool unary = t->kind == SMT_LiaUTerm || ((t->kind == SMT_Fp32Term || t->kind == SMT_Fp64Term) && SmtOpIsUnaryFp(t->op));
  if (unary) return SmtTermHasIntToFp(t->left);
  if (binary) return SmtTermHasIntToFp(t->left) || SmtTermHasIntToFp(t->right);
  return false;
}

inline bool SmtPropHasIntToFp(const SmtProp *p) {
  if (p == nullptr) return false;
  if (p->kind == SMTB_PROP) return SmtPropHasIntToFp(p->prop1) || SmtPropHasIntToFp(p->prop2);
  if (p->kind == SMTU_PROP) return SmtPropHasIntToFp(p->prop1);
  if (SmtPropIsAtom(p->kind)) return SmtTermHasIntToFp(p->term1) || SmtTermHasIntToFp(p->term2);
  return false;
}

class SmtDiffHarness {
 public:
  // log receives the failure reports and the disagreements of the oracles.
  // A retry gives each oracle retry_ms (by default kRetryFactor times as long).
  static constexpr int kRetryFactor = 4;

  SmtDiffHarness(SmtDiffSolver solver, int timeout_ms, FILE *log, int retry_ms = 0)
      : solver_(std::move(solver)),
        z3_("z3", timeout_ms),
        cvc5_("cvc5", timeout_ms),
        z3_long_("z3", retry_ms > 0 ? retry_ms : timeout_ms * kRetryFactor),
        cvc5_long_("cvc5", retry_ms > 0 ? retry_ms : timeout_ms * kRetryFactor),
        log_(log) {}

  // complete: a 1 to an unsatisfiable formula is a failure (propositional).
  SmtDiffOutcome Evaluate(const SmtProp *p, bool complete, bool generated) {
    SmtDiffOutcome o;
    SmtLibText text;
    o.printed = SmtLibPrint(p, &text, &o.print_error);
    if (!o.printed) return o;
    for (int mode = 1; mode >= 0; mode--) o.ours[mode] = solver_(p, mode, &o.room[mode]);
    bool both = o.ours[0] == 0 || o.ours[1] == 0 || SmtPropHasIntToFp(p);
    o.z3 = z3_.Query(text);
    if (both || !OracleDecided(o.z3)) {
      o.asked_cvc5 = true;
      o.cvc5 = cvc5_.Query(text);
    }
    if (o.asked_cvc5 && OracleDecided(o.z3) && OracleDecided(o.cvc5) && o.z3 != o.cvc5) {
      o.disagree = true;
      return o;
    }
    o.truth = OracleDecided(o.z3) ? o.z3 : o.asked_cvc5 ? o.cvc5 : kOracleUnknown;
    bool counts = o.ours[0] == 0 || o.ours[1] == 0 || complete || !generated;
    if (counts && o.truth == kOracleUnknown) {
      o.retried = true;
      o.z3 = z3_long_.Query(text);
      o.cvc5 = cvc5_long_.Query(text);
      if (OracleDecided(o.z3) && OracleDecided(o.cvc5) && o.z3 != o.cvc5) {
        o.disagree = true;
        return o;
      }
      o.truth = OracleDecided(o.z3) ? o.z3 : o.cvc5;
      if (!OracleDecided(o.truth)) o.truth = kOracleUnknown;
    }
    for (int mode = 1; mode >= 0 && o.failure == kDiffNone; mode--) {
      int a = o.ours[mode];
      if (a == -2 && generated) o.failure = kDiffInternal;
      else if (a == 0 && o.truth == kOracleSat) o.failure = kDiffUnsound;
      else if (a == 0 && o.truth == kOracleUnknown)
        o.failure = kDiffUnconfirmed;
      else if (a == -1 && o.truth == kOracleUnsat) o.failure = kDiffWrongValid;
      else if (a == 1 && complete && o.truth == kOracleUnsat && !o.room[mode]) o.failure = kDiffIncomplete;
      if (o.failure != kDiffNone) o.failing_mode = mode;
    }
    return o;
  }

  // Runs one formula, counting it in stats; reports and shrinks a failure.
  // label names the formula (seed and index, or a file) in the report.
  bool Check(const SmtProp *p, bool complete, bool generated, const std::string &label, SmtDiffStats *stats) {
    SmtDiffOutcome o = Evaluate(p, complete, generated);
    stats->formulas++;
    if (!o.printed) {
      stats->unprintable++;
      return true;
    }
    if (o.disagree) {
      stats->oracle_disagree++;
      Report("oracles disagree (set aside)", label, p, o);
      return true;
    }
    if (o.retried) stats->retried++;
    if (o.truth == kOracleSat) stats->sat++;
    else if (o.truth == kOracleUnsat) stats->unsat++;
    else stats->oracle_unknown++;
    for (int mode = 0; mode < 2; mode++) {
      if (o.ours[mode] == 0 || o.ours[mode] == -1) stats->decided[mode]++;
      if (o.ours[mode] == 1 && o.room[mode]) stats->room[mode]++;
      if (o.ours[mode] == 1 && o.truth == kOracleUnsat) stats->unknown_on_unsat[mode]++;
    }
    if (o.failure == kDiffNone) return true;
    stats->failures++;
    Report("FAIL", label, p, o);
    SmtPropOwner small(Shrink(p, complete, generated, o.failure));
    Print("  shrunk, solver text: ", small.get());
    SmtLibText t;
    if (SmtLibPrint(small.get(), &t)) fprintf(log_, "  shrunk, SMT-LIB:\n%s", t.Script().c_str());
    fflush(log_);
    return false;
  }

  // Runs n formulas of each fragment from seed.
  bool RunGenerated(const std::vector<int> &fragments, int n, uint64_t seed, const SmtGenParams &params,
                    SmtDiffStats *stats /* kFragCount entries */) {
    bool ok = true;
    for (int f : fragments) {
      for (int i = 0; i < n; i++) {
        uint64_t s = SmtGenSeed(seed, f, static_cast<uint64_t>(i));
        SmtPropOwner p(SmtGenerate(f, s, params));
        std::string label = std::string("fragment ") + SmtFragmentName(f) + ", seed " + std::to_string(seed) +
                            ", formula " + std::to_string(i) + " (formula seed " + std::to_string(s) + ")";
        ok = Check(p.get(), f == kFragProp, true, label, &stats[f]) && ok;
      }
    }
    return ok;
  }

  static void PrintStats(FILE *out, const char *name, const SmtDiffStats &s) {
    fprintf(
        out,
        "%-8s formulas %4d  sat %4d  unsat %4d  oracle-unknown %3d  retried %d  disagree %2d  "
        "unprintable %2d  "
        "decided m1 %4d m0 %4d  unknown-on-unsat m1 %4d m0 %4d  room m1 %d m0 %d  failures %d\n",
        name, s.formulas, s.sat, s.unsat, s.oracle_unknown, s.retried, s.oracle_disagree,
        s.unprintable, s.decided[1], s.decided[0], s.unknown_on_unsat[1], s.unknown_on_unsat[0],
        s.room[1], s.room[0], s.failures);
  }

 private:
  SmtDiffSolver solver_;
  Oracle z3_;
  Oracle cvc5_;
  Oracle z3_long_;
  Oracle cvc5_long_;
  FILE *log_;

  void Print(const char *prefix, const SmtProp *p) {
    char *s = SmtPropToString(p);
    fprintf(log_, "%s%s\n", prefix, s);
    free(s);
  }

  void Report(const char *what, const std::string &label, const SmtProp *p, const SmtDiffOutcome &o) {
    fprintf(log_, "%s: %s\n  %s\n", what, o.failure != kDiffNone ? SmtDiffFailureName(o.failure) : "", label.c_str());
    fprintf(log_, "  ours: mode 1 %d, mode 0 %d; z3 %s", o.ours[1], o.ours[0], OracleAnswerName(o.z3));
    if (o.asked_cvc5) fprintf(log_, ", cvc5 %s", OracleAnswerName(o.cvc5));
    fprintf(log_, "\n");
    Print("  solver text: ", p);
    SmtLibText t;
    if (SmtLibPrint(p, &t)) fprintf(log_, "  SMT-LIB:\n%s", t.Script().c_str());
    fflush(log_);
  }

  // --- Shrinking: replace one node by one of its children while the same
  // failure remains. ---

  static SmtTerm *TermVariant(const SmtTerm *t, int *k) {
    if (t == nullptr) return nullptr;
    bool unary = t->kind == SMT_LiaUTerm || ((t->kind == SMT_Fp32Term || t->kind == SMT_Fp64Term) && SmtOpIsUnaryFp(t->op));
    bool binary = !unary && (t->kind == SMT_LiaBTerm || t->kind == SMT_NiaBTerm || t->kind == SMT_Fp32Term ||
                             t->kind == SMT_Fp64Term);
    if (unary || binary) {
      if ((*k)-- == 0) return SmtTermCopy(t->left);
      if (binary && (*k)-- == 0) return SmtTermCopy(t->right);
      SmtTermOwner l(TermVariant(t->left, k));
      SmtTermOwner r(binary ? TermVariant(t->right, k) : nullptr);
      SmtTerm *c = SmtTermNew(t->kind, t->op, 0, nullptr, nullptr, l.release(), r.release());
      return c;
    }
    if (t->kind == SMT_UFTerm) {
      for (int32_t i = 0; i < t->uf->count; i++) {
        if ((*k)-- == 0) return SmtTermCopy(t->uf->args[i]);
      }
      SmtTermList *args = nullptr;
      for (int32_t i = 0; i < t->uf->count; i++) args = SmtListAppend(args, TermVariant(t->uf->args[i], k));
      return SmtTermApp(SmtUFAppFromList(t->uf->name, args));
    }
    return SmtTermCopy(t);
  }

  static SmtProp *PropVariant(const SmtProp *p, int *k) {
    switch (p->kind) {
      case SMTB_PROP: {
        if ((*k)-- == 0) return SmtPropCopy(p->prop1);
        if ((*k)-- == 0) return SmtPropCopy(p->prop2);
        SmtPropOwner l(PropVariant(p->prop1, k));
        return SmtPropBin(p->op, l.release(), PropVariant(p->prop2, k));
      }
      case SMTU_PROP:
        if ((*k)-- == 0) return SmtPropCopy(p->prop1);
        return SmtPropNot(PropVariant(p->prop1, k));
      default:
        if (SmtPropIsAtom(p->kind)) {
          SmtTermOwner l(TermVariant(p->term1, k));
          return SmtPropAtom(p->kind, p->op, l.release(), TermVariant(p->term2, k));
        }
        return SmtPropCopy(p);
    }
  }

  SmtProp *Shrink(const SmtProp *p, bool complete, bool generated, SmtDiffFailure failure) {
    SmtPropOwner cur(SmtPropCopy(p));
    int budget = 200;
    bool progress = true;
    while (progress && budget > 0) {
      progress = false;
      for (int site = 0; budget > 0; site++) {
        int k = site;
        SmtPropOwner cand(PropVariant(cur.get(), &k));
        if (k >= 0) break;  // no such site: every variant tried
        budget--;
        SmtDiffOutcome o = Evaluate(cand.get(), complete, generated);
        if (o.failure == failure) {
          cur = std::move(cand);
          progress = true;
          break;
        }
      }
    }
    return cur.release();
  }
};
