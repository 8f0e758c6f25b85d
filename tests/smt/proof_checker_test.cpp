// The independent proof checker on hand-written proofs in the proof file
// form (tests/smt/proofcheck_fixtures: NAME.proof and the input it refutes in
// NAME.input): every fixture passes, and each alteration of one step is
// rejected with its reason.
#include <gtest/gtest.h>

#include <string>

#include "tests/checker/run_helper.h"
#include "tests/smt/proof_checker.h"

namespace {

// Fixture appends the bare file name to this string, so the trailing slash has to stay.
// ORVO_TEST_DATA must be defined when this file is compiled, as something a std::string can be
// built from.
const std::string kFixtures = std::string(ORVO_TEST_DATA) + "/smt/proofcheck_fixtures/";

// The extension is passed with its dot, as in ".proof" or ".input", because nothing is inserted
// between name and ext.
std::string Fixture(const std::string &name, const char *ext) { return testrun::ReadFile(kFixtures + name + ext); }

// Reads and checks a proof against the input term text; "" when it passes.
std::string Verdict(const std::string &proof, const std::string &input_text) {
  // The checker is new for each verdict, so no declarations or terms carry over from one proof to
  // the next. The number ReadTerm returns has meaning only for this same checker, which is why
  // reading and checking share it.
  proofcheck::Checker checker;
  std::string reason;
  // A proof that cannot be read ends here with the reader's own message, before the input text is
  // looked at.
  if (!checker.Read(proof, &reason)) return reason;
  // The copy exists so that the newlines ending an input file can be cut off; ReadTerm is then
  // given the term text alone.
  std::string text = input_text;
  while (!text.empty() && text.back() == '\n') text.pop_back();
  int input = checker.ReadTerm(text, &reason);
  // A negative number means the input term could not be read. The prefix keeps a bad .input file
  // apart from a complaint about the proof, since both messages come through the same string.
  if (input < 0) return "input: " + reason;
  return checker.Check(input, &reason) ? "" : reason;
}

// Each name needs both a .proof and an .input file, and the pair must pass as it stands. The
// alteration table starts from these same proofs, so a change to one of these fixtures can also
// shift the step numbers, line numbers and texts expected there.
const char *const kProofs[] = {"lia_limit", "uf_cong", "uf_chain", "lia_equal", "purify"};

TEST(ProofChecker, HandWrittenProofsPass) {
  for (const char *name : kProofs) {
    SCOPED_TRACE(name);
    std::string proof = Fixture(name, ".proof");
    ASSERT_FALSE(proof.empty());
    EXPECT_EQ(Verdict(proof, Fixture(name, ".input")), "");
  }
}

// One step altered: in the entry of step `step`, the first `from` becomes
// `to` (an empty `from` drops the whole entry).
struct Alteration {
  // Base name of the fixture; the altered proof is still checked against that fixture's unaltered
  // .input file.
  const char *proof;
  // The number after "step@p" in the file, or 0 to alter the declarations that stand before step
  // 1.
  int step;
  const char *from;
  const char *to;
  // The whole verdict, compared exactly. It can name a later step than the altered one, because a
  // change may leave its own step valid and break only a step that relies on it.
  const char *reason;
};

const Alteration kAlterations[] = {
    // Clause conversion against the gate definitions.
    {"lia_limit", 6, "(SMT_OR:2:(SMT_PVAR:1)(SMT_NOT:(SMT_PVAR:3)))", "(SMT_OR:2:(SMT_NOT:(SMT_PVAR:1))(SMT_PVAR:3))",
     "step @p6: the conclusion does not follow from the premise"},
    {"lia_limit", 6, "premise:1:(@p5)", "premise:1:(@p4)", "step @p6: its premise is not a gate definition"},
    {"lia_limit", 9, "arg:1:(2)", "arg:1:(1)", "step @p9: the conclusion is not conjunct 1"},
    {"lia_limit", 9, "arg:1:(2)", "arg:1:(3)", "step @p9: position 3 is outside the conjunction"},
    {"uf_chain", 36, "(SMT_NOT:(SMT_PVAR:1))(SMT_PVAR:3)", "(SMT_PVAR:3)(SMT_NOT:(SMT_PVAR:1))",
     "step @p36: the conclusion does not swap the first two literals"},
    // Resolution.
    {"lia_limit", 21, "concl:(SMT_PVAR:1)", "concl:(SMT_PVAR:2)", "step @p21: the conclusion is not the resolvent of its premises"},
    {"lia_limit", 21, "arg:1:(3)", "arg:1:(1)", "step @p21: the premises do not clash on P1"},
    {"uf_chain", 42, "concl:(SMT_OR:2:(SMT_NOT:(SMT_PVAR:1))(SMT_PVAR:3))", "concl:(SMT_NOT:(SMT_PVAR:1))",
     "step @p42: the conclusion is not the resolvent of its premises"},
    {"lia_limit", 24, "premise:2:(@p22)(@p23)", "premise:2:(@p22)(@p25)", "step @p24: premise @p25 is not an earlier step"},
    {"lia_limit", 24, "premise:2:(@p22)(@p23)", "premise:2:(@p22)(@p6)", "step @p24: premise @p6 is not a clause"},
    // Definitions and the preprocessing steps that fold them.
    {"uf_cong", 3, "(SMT_PVAR:2))", "(SMT_PVAR:1))", "step @p3: defines SMT_PVAR:1, which an earlier step mentions"},
    {"purify", 2, "concl:(SMT_EQ:(SMT_ADD:(SMT_VAR:1)(SMT_NUM:1))(SMT_VAR:2))",
     "concl:(SMT_EQ:(SMT_ADD:(SMT_VAR:1)(SMT_NUM:1))(SMT_VAR:1))", "step @p2: defines SMT_VAR:1, which an earlier step mentions"},
    {"purify", 3, "(SMT_VAR:2)(SMT_VAR:2)", "(SMT_VAR:2)(SMT_VAR:1)", "step @p3: the conclusion differs from its premise beyond definitions"},
    {"uf_cong", 4, "(SMT_PVAR:1)(SMT_PVAR:2)", "(SMT_PVAR:2)(SMT_PVAR:1)", "step @p4: the conclusion differs from its premise beyond definitions"},
    {"uf_cong", 14, "(SMT_PVAR:4)", "(SMT_PVAR:3)", "step @p14: the conclusion differs from its premise beyond definitions"},
    {"purify", 6, "concl:(SMT_PVAR:2)", "concl:(SMT_PVAR:1)", "step @p6: the conclusion is not the other side of the equation"},
    {"uf_cong", 18, "concl:(SMT_NOT:(SMT_EQ:", "concl:((SMT_EQ:", "line 106: expected a term"},
    {"uf_cong", 18, "premise:2:(@p17)(@p3)", "premise:2:(@p17)(@p2)", "step @p18: its first premise is neither side of the equation"},
    // Equality: symmetry, transitivity, congruence, reflexivity.
    {"uf_chain", 29, "concl:(SMT_EQ:(SMT_VAR:2)(SMT_VAR:3))", "concl:(SMT_EQ:(SMT_VAR:3)(SMT_VAR:2))",
     "step @p29: the conclusion is not its premise reversed"},
    {"uf_chain", 30, "premise:2:(@p27)(@p29)", "premise:2:(@p29)(@p27)", "step @p30: the premises do not chain"},
    {"uf_chain", 30, "concl:(SMT_EQ:(SMT_VAR:1)(SMT_VAR:3))", "concl:(SMT_EQ:(SMT_VAR:3)(SMT_VAR:1))",
     "step @p30: the conclusion does not join the ends of the chain"},
    {"uf_chain", 31, "concl:(SMT_EQ:(SMT_VAR:1)(SMT_VAR:1))", "concl:(SMT_EQ:(SMT_VAR:1)(SMT_VAR:3))",
     "step @p31: the conclusion is not an equation of a term with itself"},
    {"uf_chain", 32, "premise:2:(@p31)(@p30)", "premise:2:(@p30)(@p31)", "step @p32: the conclusion is not g applied to the premises' sides"},
    {"uf_cong", 21, "arg:1:(f)", "arg:1:(g)", "step @p21: the conclusion is not g applied to the premises' sides"},
    {"uf_cong", 22, "premise:2:(@p21)(@p18)", "premise:2:(@p21)(@p16)", "step @p22: its second premise does not deny the first"},
    // Arithmetic.
    {"lia_limit", 15, "(200)(1)(-1)", "(201)(1)(-1)", "step @p15: the row is not its premise"},
    {"lia_limit", 16, "(0)(-1)(0)", "(0)(1)(0)", "step @p16: the row is not its premise"},
    {"lia_limit", 17, "concl:(SMT_LE0:3:(200)(0)(-1))", "concl:(SMT_LE0:3:(199)(0)(-1))",
     "step @p17: the conclusion is not the combination of its premises"},
    {"lia_limit", 17, "premise:2:(@p15)(@p16)", "premise:2:(@p16)(@p15)", "step @p17: the premises do not bound v1 from both sides"},
    {"lia_limit", 18, "premise:1:(@p17)", "premise:1:(@p16)", "step @p18: its row still has the variable v1"},
    {"lia_limit", 0, "(SMT_INT8_MAX)", "(SMT_INT16_MAX)", "step @p18: its row is satisfiable"},
    {"lia_equal", 16, "(0)(-1)(1)", "(0)(-1)(-1)", "step @p16: the row is not the difference of the two variables"},
    {"lia_equal", 20, "concl:(SMT_LE0:3:(1)(0)(0))", "concl:(SMT_LE0:3:(0)(0)(0))",
     "step @p20: the conclusion is not the combination of its premises"},
    {"lia_equal", 20, "arg:1:(2)", "arg:1:(3)", "step @p20: variable 3 lies outside the rows"},
    {"lia_equal", 23, "concl:(SMT_LE0:3:(0)(-1)(1))", "concl:(SMT_LE0:3:(1)(-1)(1))",
     "step @p23: the conclusion is not the integer negation of the row"},
    {"lia_equal", 29, "arg:2:(2)(1)", "arg:2:(1)(2)", "step @p29: the conclusion is not the equation of its arguments"},
    {"lia_equal", 29, "premise:2:(@p23)(@p28)", "premise:2:(@p28)(@p23)",
     "step @p29: the premises are not the two inequalities between the variables"},
    // Scopes, the input and the end of the proof.
    {"lia_limit", 19, "premise:1:(@p18)", "premise:1:(@p17)", "step @p19: its premise does not conclude false"},
    {"lia_limit", 19, "arg:2:(@p11)(@p13)", "arg:2:(@p11)(@p12)", "step @p19: discharged step @p12 is not an earlier assumption"},
    {"lia_limit", 19, "arg:2:(@p11)(@p13)", "arg:2:(@p13)(@p11)",
     "step @p19: the conclusion is not the negation of the discharged assumptions"},
    {"lia_limit", 20, "concl:(SMT_OR:2:(SMT_NOT:(SMT_PVAR:1))(SMT_NOT:(SMT_PVAR:2)))", "concl:(SMT_OR:2:(SMT_NOT:(SMT_PVAR:1))(SMT_PVAR:2))",
     "step @p20: the conclusion is not the disjunction of the negated conjuncts"},
    {"lia_limit", 25, "premise:1:(@p24)", "premise:1:(@p18)", "the last step rests on the assumption SMT_PVAR:1"},
    {"lia_equal", 22, "arg:1:(@p19)", "arg:1:(@p24)", "step @p22: discharged step @p24 is not an earlier assumption"},
    {"purify", 1, "concl:(SMT_NOT:(SMT_EQ:", "concl:(SMT_NOT:(SMT_LE:", "step @p1 does not assume the input"},
    {"purify", 25, "concl:(SMT_EQ:", "concl:(SMT_NOT:(SMT_EQ:", "line 131: expected \")\""},
    {"purify", 25, "concl:(SMT_EQ:(SMT_ADD:(SMT_VAR:1)(SMT_NUM:1))", "concl:(SMT_EQ:(SMT_ADD:(SMT_VAR:1)(SMT_NUM:2))",
     "step @p25: the conclusion is not the doubly negated term"},
    {"purify", 25, "", "", "the last step does not refute the input"},
    {"uf_cong", 31, "rule:17", "rule:14", "step @p31: unknown rule 14"},
    {"uf_cong", 31, "premise:1:(@p30)", "premise:2:(@p29)(@p30)", "step @p31: has 2 premises, the rule takes 1"},
};

TEST(ProofChecker, AlteredStepsAreRejected) {
  for (const Alteration &a : kAlterations) {
    SCOPED_TRACE(std::string(a.proof) + " step " + std::to_string(a.step) + ": " + a.reason);
    // The fixture is read afresh for each row, so alterations do not add up.
    std::string proof = Fixture(a.proof, ".proof");
    // Step 0 stands for the declarations.
    const std::string head = a.step == 0 ? "Proof Start:\n" : "step@p" + std::to_string(a.step) + ":\n";
    // The colon and newline in the head keep a short number from matching a longer one: "step@p2:"
    // is not found in "step@p21:".
    size_t begin = proof.find(head);
    ASSERT_NE(begin, std::string::npos);
    // The search for the next entry starts behind this entry's own head, which would otherwise
    // match at once. References such as (@p5) lack the word "step" and so do not end the entry
    // early.
    size_t end = a.step == 0 ? proof.find("step@p1:\n") : proof.find("step@p", begin + head.size());
    // The last step has no following head, so its entry ends where the closing line begins.
    if (end == std::string::npos) end = proof.find("Proof End\n");
    if (*a.from == '\0') {
      // Head and body go together, leaving a file that still reads well. For purify this removes
      // step 25, the last one, so the proof ends on a step that does not refute the input.
      proof.erase(begin, end - begin);
    } else {
      size_t at = proof.find(a.from, begin);
      // A text missing from this entry may still occur in a later one. The bound on the position
      // stops the test then, instead of altering the wrong step.
      ASSERT_TRUE(at != std::string::npos && at < end) << a.from;
      // The replacement may differ in length, so the end position no longer holds after this line.
      proof.replace(at, std::string(a.from).size(), a.to);
    }
    EXPECT_EQ(Verdict(proof, Fixture(a.proof, ".input")), a.reason);
  }
}

// Proofs the solver once wrote for satisfiable inputs, each rejected at the
// step where it leaves the input's meaning. wrapped_product: 1708606335 *
// 16843009 * 641 is 2^64 - 1; the 64-bit row of the atom wrapped to 1 + y
// <= 0, and the checker recomputes the atom's row exactly.
TEST(ProofChecker, UnsoundProofsOfTheSolverAreRejected) {
  struct Row {
    const char *name;
    const char *reason;
  };
  const Row rows[] = {
      {"wrapped_product", "step @p16: the row is not its premise"},
  };
  for (const Row &r : rows) {
    SCOPED_TRACE(r.name);
    // The proof is used unaltered here, and the reason is matched in full, so a rejection at some
    // other step fails the test.
    EXPECT_EQ(Verdict(Fixture(r.name, ".proof"), Fixture(r.name, ".input")), r.reason);
  }
}

// Damage to the file itself, found by the reader.
TEST(ProofChecker, MalformedFilesAreRejected) {
  const std::string good = Fixture("purify", ".proof");
  struct Case {
    const char *name;
    std::string text;
    const char *reason;
  };
  std::string deep = "Proof Start:\nstep@p1:\nrule:1\npremise:0:\narg:0:\nconcl:(";
  for (int i = 0; i < 3000; i++) deep += "SMT_NOT:(";
  const Case cases[] = {
      {"Empty", "", "line 1: expected \"Proof Start:\""},
      {"NoEnd", good.substr(0, good.size() - 10), "line 132: missing \"Proof End\""},
      {"TextAfterEnd", good + "x", "line 132: text after \"Proof End\""},
      {"NumberOutOfRange", "Proof Start:\nstep@p4294967297:\n", "line 2: number out of range"},
      {"IdsOutOfOrder",
       "Proof Start:\nstep@p2:\nrule:18\npremise:0:\narg:0:\nconcl:(FF)\nstep@p2:\nrule:18\npremise:0:\narg:0:\nconcl:(FF)\nProof End\n",
       "line 7: step @p2 does not follow @p2"},
      {"UnknownTag", "Proof Start:\nstep@p1:\nrule:18\npremise:0:\narg:0:\nconcl:(SMT_XOR:(FF)(FF))\nProof End\n",
       "line 6: unknown term tag \"SMT_XOR\""},
      {"TooDeep", deep, "line 6: term nested too deeply"},
      {"NoSteps", "Proof Start:\nProof End\n", "the proof has no steps"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // The input is just the constant FF, since each expected reason concerns the proof text and
    // none carries the "input: " prefix.
    EXPECT_EQ(Verdict(c.text, "FF"), c.reason);
  }
}

}  // namespace
