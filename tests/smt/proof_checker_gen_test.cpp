// Proof mode on the integer and function formulas of the differential
// generator, every proof re-checked by the independent checker of
// tests/smt/proof_checker.h. Proof mode must refute only what plain mode
// (mode 0) refutes; where plain mode refutes and proof mode does not, the
// reason is counted and printed: a constant beyond the signed 32-bit range,
// the clause room, or the rest (what plain mode has and proof mode lacks:
// the interval stages, the split clauses).
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "smt/proof_check.h"
#include "smt/smt_preprocess.h"
#include "smt/smt_solver.h"
#include "tests/smt/proof_checker.h"
#include "tests/smt/smt_gen.h"
#include "tests/smt/smt_support.h"

namespace {

using proofcheck::Checker;

// The input as the checker's term: the same reading of the formula the
// proof file's terms have (a constant by its low 32 bits, a variable by the
// number its declaration gave it). -1 and a reason when it cannot be read.
class InputTerm {
 public:
  explicit InputTerm(Checker *c) : c_(c) {}
  std::string error;

  int Prop(const SmtProp *p) {
    switch (p->kind) {
      case SMTB_PROP: {
        int a = Prop(p->prop1), b = Prop(p->prop2);
        if (a < 0 || b < 0) return -1;
        switch (p->op) {
          case SMT_AND: return c_->Op(proofcheck::K_AND, {a, b});
          case SMT_OR: return c_->Op(proofcheck::K_OR, {a, b});
          case SMT_IMPLY: return c_->Op(proofcheck::K_IMPLY, {a, b});
          case SMT_IFF: return c_->Op(proofcheck::K_IFF, {a, b});
          default: return Fail("connective " + std::to_string(p->op));
        }
      }
      case SMTU_PROP: {
        int a = Prop(p->prop1);
        return a < 0 ? -1 : c_->Not(a);
      }
      case SMTAT_PROP_LIA: {
        static const proofcheck::Kind kKinds[] = {proofcheck::K_LE, proofcheck::K_LT, proofcheck::K_GE,
                                                  proofcheck::K_GT, proofcheck::K_EQ};
        if (p->op < SMT_LE || p->op > SMT_EQ) return Fail("comparison " + std::to_string(p->op));
        return Atom(kKinds[p->op - SMT_LE], p);
      }
      case SMTAT_PROP_EQ:
      case SMTAT_PROP_UF_EQ:
      case SMTAT_PROP_LIA_EQ:
      case SMTAT_PROP_NIA_EQ:
        return Atom(proofcheck::K_EQ, p);
      case SMT_PROPVAR: return c_->Leaf(proofcheck::K_PVAR, p->var);
      case SMTTF_PROP: return c_->Leaf(p->tf != 0 ? proofcheck::K_TRUE : proofcheck::K_FALSE);
    }
    return Fail("proposition kind " + std::to_string(p->kind));
  }

 private:
  Checker *c_;

  int Fail(const std::string &why) {
    if (error.empty()) error = why;
    return -1;
  }

  int Atom(proofcheck::Kind kind, const SmtProp *p) {
    int a = Term(p->term1), b = Term(p->term2);
    return a < 0 || b < 0 ? -1 : c_->Op(kind, {a, b});
  }

  int Term(const SmtTerm *t) {
    switch (t->kind) {
      case SMT_LiaBTerm:
      case SMT_NiaBTerm: {
        int a = Term(t->left), b = Term(t->right);
        if (a < 0 || b < 0) return -1;
        switch (t->op) {
          case SMT_ADD: return c_->Op(proofcheck::K_ADD, {a, b});
          case SMT_MINUS: return c_->Op(proofcheck::K_MINUS, {a, b});
          case SMT_MULT: return c_->Op(proofcheck::K_MULT, {a, b});
          case SMT_DIV: return c_->Op(proofcheck::K_DIV, {a, b});
          default: return Fail("operator " + std::to_string(t->op));
        }
      }
      case SMT_LiaUTerm: {
        int a = Term(t->left);
        return a < 0 ? -1 : c_->Op(proofcheck::K_NEG, {a});
      }
      case SMT_UFTerm: {
        std::vector<int> args;
        for (int32_t i = 0; i < t->uf->count; i++) {
          args.push_back(Term(t->uf->args[i]));
          if (args.back() < 0) return -1;
        }
        return c_->App(t->uf->name, args);
      }
      case SMT_ConstNum:
        return c_->Leaf(proofcheck::K_NUM, static_cast<int32_t>(static_cast<uint32_t>(t->num)));
      case SMT_VarId: return c_->Leaf(proofcheck::K_VAR, static_cast<int64_t>(t->num));
      case SMT_VarName: {
        int64_t id = c_->DeclaredVar(t->name);
        return id < 0 ? Fail(std::string("undeclared variable ") + t->name) : c_->Leaf(proofcheck::K_VAR, id);
      }
      case SMT_Fp32Term:
      case SMT_Fp64Term:
        return Fail("floating-point term");
    }
    return Fail("term kind " + std::to_string(t->kind));
  }
};

bool WideTerm(const SmtTerm *t) {
  if (t == nullptr) return false;
  switch (t->kind) {
    case SMT_ConstNum: return t->num > 2147483647u;
    case SMT_UFTerm:
      for (int32_t i = 0; i < t->uf->count; i++) {
        if (WideTerm(t->uf->args[i])) return true;
      }
      return false;
    case SMT_LiaBTerm:
    case SMT_NiaBTerm:
    case SMT_Fp32Term:
    case SMT_Fp64Term:
      return WideTerm(t->left) || WideTerm(t->right);
    case SMT_LiaUTerm: return WideTerm(t->left);
    default: return false;
  }
}

bool Wide(const SmtProp *p) {
  if (p->kind == SMTB_PROP) return Wide(p->prop1) || Wide(p->prop2);
  if (p->kind == SMTU_PROP) return Wide(p->prop1);
  return p->kind >= SMTAT_PROP_EQ && p->kind <= SMTAT_PROP_NIA_EQ && (WideTerm(p->term1) || WideTerm(p->term2));
}

// The proof file of a result, as the driver writes it.
std::string FileForm(const SmtProofResult *r) {
  char *buf = nullptr;
  size_t size = 0;
  FILE *f = open_memstream(&buf, &size);
  SmtProofResultPrint(r, f);
  fclose(f);
  std::string text(buf, size);
  free(buf);
  return text;
}

// "" when the proof of p passes the checker.
std::string CheckProof(const SmtProp *p, const SmtProofResult *r) {
  Checker checker;
  std::string reason;
  if (!checker.Read(FileForm(r), &reason)) return reason;
  SmtPropOwner simplified(prop_simplify(p));
  InputTerm in(&checker);
  int input = in.Prop(simplified.get());
  if (input < 0) return "input: " + in.error;
  return checker.Check(input, &reason) ? "" : reason;
}

class ProofCheckerGenTest : public SmtTest {};

// Formulas whose refutations need each kind of theory step: congruence
// over curried applications, chains of equations, equalities implied by
// the arithmetic, the limit constants.
TEST_F(ProofCheckerGenTest, ProofsOfTheoryRefutationsPass) {
  const char *const kFormulas[] = {
      "((x = y /\\ y = z) /\\ (NOT f(x,z) = f(z,x)))",
      "(x = y /\\ (NOT g(f(x)) = g(f(y))))",
      "((a = b /\\ c = b) /\\ (NOT f(a,c,a) = f(c,a,b)))",
      "((f(x) = y /\\ f(z) = w) /\\ (x = z /\\ y < w))",
      "(x = y /\\ f(x) > f(y))",
      "((x <= y /\\ y <= x) /\\ (NOT f(x) = f(y)))",
      "((x + 1) <= y /\\ y <= x)",
      "((2 * x) = ((2 * y) + 1) /\\ x = y)",
      "(x > SMT_INT32_MAX /\\ x <= 2147483647)",
      "(NOT (x <= 3 -> x < 4))",
      "((x = (y + 1) /\\ y = (z + 1)) /\\ z >= x)",
      "((x = x /\\ x < y) /\\ y < x)",
      // Products with a ground factor other than a plain literal.
      "(x < 3 /\\ ((4 * x) + ((-3) * x)) > 5)",
      "(x < 3 /\\ ((4 * x) + (x * (-3))) > 5)",
      "(x < 3 /\\ ((x + x) + ((-1) * x)) > 5)",
      "(x < 3 /\\ ((4 * x) + ((-(-3)) * x)) > 14)",
      "(x < 3 /\\ ((4 * x) + ((2 - 5) * x)) > 5)",
      // Several models, each refuted by arithmetic: a later model must not
      // reuse the steps of an earlier one, which rest on the opposite value
      // of an atom its blocking clause does not discharge.
      "((x3 > x3 /\\ (x3 > x3 /\\ (x2 < x2 \\/ (x2 - SMT_INT8_MAX) > (1 + (-1))))) /\\ "
      "((NOT (x3 > x3 <-> x3 > x3)) \\/ (x2 < x2 \\/ x2 = x4)))",
  };
  for (const char *text : kFormulas) {
    SCOPED_TRACE(text);
    SmtPropOwner p = ReadProp(text);
    ASSERT_NE(p, nullptr);
    testing::internal::CaptureStdout();
    const int plain = smt_solver(p.get(), 0);
    SmtProofResult *r = smt_proof_check(p.get());
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(plain, 0);
    EXPECT_EQ(r->status, 0);
    EXPECT_GT(r->step_count, 0);
    if (r->step_count > 0) {
      EXPECT_EQ(CheckProof(p.get(), r), "");
    }
    SmtProofResultFree(r);
  }
}

// Nested constant products whose value leaves 64 bits (2^64 - 1 and 2^64),
// the last two with the product of literals as one ground factor:
// proof mode refuses them (status 1) or proves with rows the checker
// recomputes exactly from the input atoms; a satisfiable one is never
// refuted.
TEST_F(ProofCheckerGenTest, WideConstantProducts) {
  struct Row {
    const char *formula;
    bool satisfiable;
  };
  const Row rows[] = {
      {"((1708606335 * (16843009 * (641 * y))) >= 1 /\\ y >= 1)", true},
      {"((65536 * (65536 * (65536 * (65536 * y)))) >= 1 /\\ y >= 1)", true},
      {"((65536 * (65536 * (65536 * (65536 * y)))) >= 1 /\\ y <= 0)", false},
      {"((1708606335 * (16843009 * (641 * y))) <= (0 - 1) /\\ y <= 0)", false},
      {"((((65536 * 65536) * (65536 * 65536)) * y) >= 1 /\\ y >= 1)", true},
      {"((((65536 * 65536) * (65536 * 65536)) * y) >= 1 /\\ y <= 0)", false},
  };
  for (const Row &r : rows) {
    SCOPED_TRACE(r.formula);
    SmtPropOwner p = ReadProp(r.formula);
    testing::internal::CaptureStdout();
    SmtProofResult *res = smt_proof_check(p.get());
    testing::internal::GetCapturedStdout();
    if (r.satisfiable) {
      EXPECT_NE(res->status, 0);
    }
    if (res->status == 0 && res->step_count > 0) {
      EXPECT_EQ(CheckProof(p.get(), res), "");
    }
    SmtProofResultFree(res);
  }
}

// How the two modes' answers on one formula compare.
struct Tally {
  int formulas = 0;
  int checked = 0;       // proofs that passed the checker
  int by_simplify = 0;   // refuted by simplification, no proof to check
  int proof_only = 0;    // refuted with a checked proof, not by plain mode
  int wide = 0, room = 0, rest = 0;  // refuted by plain mode only
};

void RunFragment(int fragment, int count, Tally *t, const SmtGenParams &params = SmtGenParams()) {
  for (int index = 0; index < count; index++) {
    SmtPropOwner p(SmtGenerate(fragment, SmtGenSeed(4401, fragment, static_cast<uint64_t>(index)), params));
    SCOPED_TRACE(std::string(SmtFragmentName(fragment)) + " #" + std::to_string(index) + ": " + Text(p.get()));
    t->formulas++;
    testing::internal::CaptureStdout();
    const int plain = smt_solver(p.get(), 0);
    SmtProofResult *r = smt_proof_check(p.get());
    const std::string out = testing::internal::GetCapturedStdout();
    if (r->status == 0 && r->step_count == 0) {
      t->by_simplify++;
      EXPECT_EQ(plain, 0);
    } else if (r->status == 0) {
      const std::string reason = CheckProof(p.get(), r);
      EXPECT_EQ(reason, "");
      if (reason.empty()) t->checked++;
      // A checked proof shows the formula unsatisfiable; plain mode 0 may
      // still leave it open (it does not split false equalities).
      if (plain != 0) t->proof_only++;
    } else if (r->status == -1) {
      EXPECT_EQ(plain, -1);
    } else if (plain == 0) {
      if (Wide(p.get())) {
        t->wide++;
      } else if (out.find("too many clause") != std::string::npos) {
        t->room++;
      } else {
        t->rest++;
      }
    }
    SmtProofResultFree(r);
  }
}

TEST_F(ProofCheckerGenTest, EveryProofOfGeneratedFormulasPasses) {
  for (int fragment : {kFragLia, kFragUf, kFragUflia}) {
    Tally t;
    RunFragment(fragment, 800, &t);
    printf("[proof checker] %s: %d formulas, %d proofs checked, %d refuted by simplification, "
           "%d refuted with a checked proof where plain mode is not refuted; refuted by plain mode only: "
           "%d with constants beyond 32 bits, "
           "%d out of clause room, %d needing plain mode's interval stages or split clauses\n",
           SmtFragmentName(fragment), t.formulas, t.checked, t.by_simplify, t.proof_only, t.wide, t.room,
           t.rest);
    EXPECT_GT(t.checked, 0);
  }
}

// The same with nested constant products past 2^63: every proof written
// passes the checker, which computes each input atom's row exactly.
TEST_F(ProofCheckerGenTest, ProofsWithWideConstantProductsPass) {
  SmtGenParams params;
  params.wide_products = true;
  for (int fragment : {kFragLia, kFragUflia}) {
    Tally t;
    RunFragment(fragment, 300, &t, params);
    printf(
        "[proof checker, wide products] %s: %d formulas, %d proofs checked, %d refuted by plain "
        "mode only with constants "
        "beyond 32 bits\n",
        SmtFragmentName(fragment), t.formulas, t.checked, t.wide);
    EXPECT_GT(t.checked, 0);
  }
}

}  // namespace
